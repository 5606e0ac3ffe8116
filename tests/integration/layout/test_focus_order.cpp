// The keyboard's way through each screen, dialog and view of the real station: Tab reaches
// every control in the order they are drawn (top to bottom, left to right; a row of the
// toolbar before the body, a column before the one right of it) and comes round to where
// it started, and the control that has the focus shows it with a ring.
#include "station_view.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// The named item that has the focus: a control, or the control a focused part belongs to.
QQuickItem* focused_control(QQuickWindow* window) {
    QQuickItem* item = window->activeFocusItem();
    while (item && item->objectName().isEmpty())
        item = item->parentItem();
    return item;
}

// Whether `control` draws the focus ring: a visible child framed in the ring's colour.
bool ring_shown(QQuickItem* control, const QColor& ring) {
    for (QQuickItem* child : control->childItems())
        if (child->isVisible() && child->property("border").isValid()) {
            QObject* border = child->property("border").value<QObject*>();
            if (border && border->property("color").value<QColor>() == ring &&
                border->property("width").toInt() >= 2)
                return true;
        }
    return false;
}

} // namespace

class TestFocusOrder : public QObject {
    Q_OBJECT

private slots:
    void tab_goes_round_in_drawing_order_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("operator screen")
            << "operator"
            << QStringList{"image_name",   "btn_load",     "btn_prepare",      "btn_start_run",
                           "search_field", "btn_settings", "btn_language",     "btn_history",
                           "btn_lines",    "btn_add_mark", "btn_remove_marks", "btn_eye"};
        QStringList lines{"btn_back"};
        for (const char* line :
             {"P110", "P300", "P400", "P750", "P1000", "P1300", "P2500", "P2800", "BL300", "BL600"})
            lines << QString("line_") + line;
        QTest::newRow("line selection") << "select_category" << lines;
        QTest::newRow("product list")
            << "products" << QStringList{"search_bar", "product_list", "btn_back"};
        QTest::newRow("settings dialog")
            << "settings"
            << QStringList{"img_directory",      "btn_browse_img", "product_file_path",
                           "btn_browse_product", "qr_program",     "qr_name",
                           "btn_cancel",         "btn_save"};
        QTest::newRow("history view") << "history" << QStringList{"history_close"};
    }
    void tab_goes_round_in_drawing_order() {
        QFETCH(QString, place);
        QFETCH(QStringList, order);
        StationView v;
        v.open();
        if (QTest::currentTestFailed())
            return;
        v.show_product("512"); // the drawing tools work on a picture
        ImageLoaderScreen& s = v.screen();
        if (place == "select_category" || place == "products")
            v.go_to(place);
        if (place == "settings") {
            s.settings_room()->open_settings_dialog();
            QTRY_VERIFY(v.opened("settings_dialog"));
        }
        if (place == "history") {
            s.run_history()->open_view();
            QTRY_VERIFY(v.opened("history_view"));
        }
        QQuickItem* first = v.item(order.first());
        QVERIFY2(first, qPrintable(order.first()));
        first->forceActiveFocus(Qt::TabFocusReason);
        StationView::settle(50);

        const QColor ring(0xff, 0xd7, 0x40);
        QStringList reached;
        for (int i = 0; i <= order.size(); ++i) {
            QQuickItem* control = focused_control(v.window);
            reached << (control ? control->objectName() : QString("(none)"));
            if (control)
                QVERIFY2(ring_shown(control, ring),
                         qPrintable(control->objectName() + " shows no focus ring"));
            QTest::keyClick(v.window, Qt::Key_Tab);
            StationView::settle(30);
        }
        QCOMPARE(reached, order + QStringList{order.first()});
    }
};

QTEST_MAIN(TestFocusOrder)
#include "test_focus_order.moc"
