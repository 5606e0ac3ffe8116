pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The product list screen: the line's name and count in the top bar, the machine's strip,
// the search field, the column headers and the list of the line's products. Only the rows
// in sight exist as items, however long the line. The search field has the keyboard on
// every entry: the arrows move through the rows and Enter opens the current row, the only
// row left, or looks a program number up as a scan (the screen decides).
Item {
    id: root
    required property ProductScreen screen
    readonly property string screenName: screen.name
    visible: Tolvar.current_screen === screenName || z > 0
    // While it falls out, the screen takes no input: a touch goes to the screen it uncovers.
    enabled: Tolvar.current_screen === screenName

    // Column widths of the headers and the rows.
    readonly property int avatarWidth: 40
    readonly property int programWidth: 200

    function entered() {
        productList.currentIndex = -1
        productList.positionViewAtBeginning()
        searchBar.forceActiveFocus()
        searchBar.selectAll()
    }
    Component.onCompleted: if (Tolvar.current_screen === screenName) entered()
    Connections {
        target: Tolvar
        function onCurrent_screen_changed() {
            if (Tolvar.current_screen === root.screenName)
                root.entered()
        }
    }

    ToolBar {
        id: topBar
        objectName: "product_title"
        readonly property string title: root.screen.product_title
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Theme.toolbarHeight
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "btn_back"
                icon_name: "arrow-left"
                accessible_name: StationTexts.text("back_to_lines", Tolvar.lang)
                onClicked: root.screen.go_back()
            }
            Label {
                objectName: "product_title_text"
                text: topBar.title
                font.pixelSize: Theme.titleFont
                Layout.fillWidth: true
                Accessible.name: text
            }
        }
    }

    MachineStrip {
        id: strip
        prefix: "products"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom }
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom; margins: Theme.margin }
        spacing: Theme.spacing

        TextField {
            id: searchBar
            objectName: "search_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.target
            font.pixelSize: Theme.productFont
            placeholderText: root.screen.search_hint
            Accessible.name: placeholderText
            onTextChanged: {
                productList.currentIndex = -1
                root.screen.searching(text)
            }
            Keys.onUpPressed: productList.decrementCurrentIndex()
            Keys.onDownPressed: {
                if (productList.currentIndex < 0)
                    productList.currentIndex = 0
                else
                    productList.incrementCurrentIndex()
            }
            onAccepted: root.screen.search_entered(text, productList.currentIndex)
            FocusRing { whenFocused: true }
        }

        RowLayout {
            objectName: "headers"
            Layout.fillWidth: true
            // The rows' own padding.
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 16
            Item { Layout.preferredWidth: root.avatarWidth }
            Label {
                objectName: "program_header"
                text: root.screen.program_header
                font.pixelSize: 16
                font.bold: true
                Layout.preferredWidth: root.programWidth
                Accessible.name: text
            }
            Label {
                objectName: "product_header"
                text: root.screen.product_header
                font.pixelSize: 16
                font.bold: true
                Layout.fillWidth: true
                Accessible.name: text
            }
        }

        ListView {
            id: productList
            objectName: "product_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.screen.product_list
            reuseItems: true
            currentIndex: -1
            // The arrows of the search field move the current row; the list follows it.
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            activeFocusOnTab: true
            Keys.onReturnPressed: root.screen.search_entered(searchBar.text, currentIndex)
            Keys.onEnterPressed: root.screen.search_entered(searchBar.text, currentIndex)
            Keys.onSpacePressed: root.screen.search_entered(searchBar.text, currentIndex)
            Accessible.role: Accessible.List
            Accessible.name: root.screen.list_name
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            FocusRing {}

            delegate: ProductListItem {
                width: ListView.view.width
                avatarWidth: root.avatarWidth
                programWidth: root.programWidth
                current: ListView.isCurrentItem
                onChosen: (chosenProgram) => root.screen.choose_product(chosenProgram)
            }

            Label {
                objectName: "no_products"
                anchors.centerIn: parent
                visible: productList.count === 0
                text: StationTexts.text("no_products", Tolvar.lang)
                font.pixelSize: Theme.productFont
                color: Theme.secondaryText
            }
        }
    }
}
