pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvar

// The product list screen: the line's name and count in the top bar, the search field,
// the column headers and the list of the line's products. Only the rows in sight exist
// as items, however long the line.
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

    ToolBar {
        id: topBar
        objectName: "product_title"
        readonly property string title: root.screen.product_title
        anchors { left: parent.left; right: parent.right; top: parent.top }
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
                elide: Label.ElideRight
                Layout.fillWidth: true
                Accessible.name: text
            }
        }
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: parent.bottom; margins: Theme.margin }
        spacing: Theme.spacing

        TextField {
            id: searchBar
            objectName: "search_bar"
            Layout.fillWidth: true
            font.pixelSize: Theme.productFont
            placeholderText: root.screen.search_hint
            Accessible.name: placeholderText
            onTextChanged: root.screen.searching(text)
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
                elide: Text.ElideRight
                Layout.preferredWidth: root.programWidth
                Accessible.name: text
            }
            Label {
                objectName: "product_header"
                text: root.screen.product_header
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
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
            Accessible.role: Accessible.List
            Accessible.name: root.screen.list_name
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: ProductListItem {
                width: ListView.view.width
                avatarWidth: root.avatarWidth
                programWidth: root.programWidth
                onChosen: (chosenProgram) => root.screen.choose_product(chosenProgram)
            }

            Label {
                objectName: "no_products"
                anchors.centerIn: parent
                visible: productList.count === 0
                text: StationTexts.text("no_products", Tolvar.lang)
                font.pixelSize: Theme.productFont
                opacity: 0.7
            }
        }
    }
}
