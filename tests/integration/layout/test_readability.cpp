// Read from two or three metres and worked with gloves: the run state's capitals are at
// least 40 px high at the smallest window and grow with it, the link and message lines'
// at least 16 px, and every control the operators press or type into is at least 56 px
// high and wide, on every screen, dialog and view. A passed checkpoint is told by its
// shape (a filled disc with a check mark), not only by its colour.
#include "station_view.h"

#include <QFontMetricsF>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

double cap_height(const QQuickItem* item) {
    return QFontMetricsF(item->property("font").value<QFont>()).capHeight();
}

// The controls of what is shown, by name, that must be large enough to hit.
void check_targets(const StationView& v, const QStringList& names) {
    for (const QString& name : names) {
        QQuickItem* control = v.item(name);
        QVERIFY2(control && control->isVisible(), qPrintable(name + " is not shown"));
        QVERIFY2(control->height() >= 56 && control->width() >= 56,
                 qPrintable(QStringLiteral("%1 is %2 x %3")
                                .arg(name)
                                .arg(control->width())
                                .arg(control->height())));
    }
}

} // namespace

class TestReadability : public QObject {
    Q_OBJECT

private slots:
    void letters_grow_with_the_window_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("run_caps");
        QTest::newRow("smallest window") << QSize(1024, 640) << 40.0;
        QTest::newRow("1366 x 768") << QSize(1366, 768) << 48.0;
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << 66.0;
    }
    void letters_grow_with_the_window() {
        QFETCH(QSize, size);
        QFETCH(double, run_caps);
        StationView v;
        v.open("English", size);
        if (QTest::currentTestFailed())
            return;
        v.screen().message_line()->keep("Image '7' not found.");
        StationView::settle(100);
        QQuickItem* run = v.item("btn_run");
        QVERIFY2(cap_height(run) >= run_caps,
                 qPrintable(QString("run state caps %1 px").arg(cap_height(run))));
        // The run state's text stands whole in its box.
        QQuickItem* label = find_item(run, "label");
        QVERIFY(label && !label->property("truncated").toBool());
        QVERIFY(label->property("contentHeight").toDouble() <= run->height());
        for (const char* line : {"plc_link", "message_line"})
            QVERIFY2(cap_height(v.item(line)) >= 16,
                     qPrintable(QString("%1 caps %2 px").arg(line).arg(cap_height(v.item(line)))));
    }

    void every_target_large_enough() {
        StationView v;
        v.open();
        if (QTest::currentTestFailed())
            return;
        v.show_product("512");
        ImageLoaderScreen& s = v.screen();
        check_targets(v, {"search_field", "btn_settings", "btn_language", "btn_history",
                          "btn_lines", "btn_add_mark", "btn_remove_marks", "btn_eye", "image_name",
                          "btn_load", "btn_prepare", "btn_start_run"});
        s.popups()->show_popup("Updated successfully!");
        QTRY_VERIFY(v.opened("popup"));
        check_targets(v, {"popup_ok"});
        s.popups()->acknowledge_popup();
        QTRY_VERIFY(!v.opened("popup"));
        s.settings_room()->open_settings_dialog();
        QTRY_VERIFY(v.opened("settings_dialog"));
        check_targets(v, {"img_directory", "btn_browse_img", "product_file_path",
                          "btn_browse_product", "qr_program", "qr_name", "btn_cancel", "btn_save"});
        s.settings_room()->cancel_settings_dialog();
        s.settings_room()->open_menu(v.item("btn_language"));
        QTRY_VERIFY(v.opened("language_menu"));
        check_targets(v, {"language_item"});
        s.settings_room()->menu_closed();
        s.run_history()->open_view();
        QTRY_VERIFY(v.opened("history_view"));
        check_targets(v, {"history_close"});
        s.run_history()->close_view();

        v.go_to("select_category");
        check_targets(v, {"btn_back", "line_P110", "line_BL600"});
        v.app().set_current_line("P300");
        v.go_to("products");
        QQuickItem* list = v.item("product_list");
        QTRY_VERIFY(list->property("count").toInt() > 0);
        QList<QQuickItem*> rows;
        all_items(list, rows);
        for (QQuickItem* row : rows)
            if (row->inherits("QQuickItemDelegate"))
                QVERIFY2(row->height() >= 56, "a product row is low");
        const QStringList products{"search_bar"};
        check_targets(v, products);
    }

    // During a run: passed checkpoints are filled discs with a check mark, the others rings.
    void a_passed_checkpoint_is_told_by_its_shape() {
        StationView v;
        v.open();
        if (QTest::currentTestFailed())
            return;
        QList<int> passed(20, 0);
        passed[0] = passed[1] = 1;
        v.screen().run_monitor()->generate_checkpoint(20, passed, true);
        StationView::settle(100);
        const auto check_mark = [&](int n) {
            return find_item(v.item(QString("checkpoint_%1").arg(n)), "checkpoint_check")
                ->isVisible();
        };
        const auto shape = [&](int n) {
            return find_item(v.item(QString("checkpoint_%1").arg(n)), "checkpoint_shape")
                ->property("text")
                .toString();
        };
        QVERIFY(check_mark(1) && check_mark(2));
        QVERIFY(!check_mark(3) && !check_mark(20));
        QVERIFY(shape(1) != shape(3));
        QCOMPARE(shape(3), shape(20));
    }
};

QTEST_MAIN(TestReadability)
#include "test_readability.moc"
