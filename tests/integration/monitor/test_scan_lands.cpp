// A scan (digits and Enter, typed where no text field has the focus, or into the product
// list's search field) from every screen, dialog and view, against a simulated PLC: the
// PLC is asked to call exactly the scanned program, and no other program is written.
#include "monitor_fixture.h"
#include "screens/products/product_screen.h"

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// The program words the station wrote since the log was cleared.
QStringList programs_written(const MonitorFixture& f) {
    QStringList programs;
    for (const QString& write : f.writes())
        if (write.startsWith(f.device("program_data") + "="))
            programs << write.section('=', 1);
    return programs;
}

// A scanner's digits, then its Enter, as the window hands them with no text field focused.
void scan(const MonitorFixture& f, const QString& program) {
    for (QChar c : program)
        f.screen.app->dispatch_key(c.unicode(), QString(c), {});
    f.screen.app->dispatch_key(13, "\r", {});
}

} // namespace

class TestScanLands : public QObject {
    Q_OBJECT

private slots:
    void the_scanned_program_is_called_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("operator screen") << "operator";
        QTest::newRow("after Servo ON") << "servo";
        QTest::newRow("line selection") << "select_category";
        QTest::newRow("product list search field") << "products";
        QTest::newRow("history view") << "history";
        QTest::newRow("settings dialog") << "settings";
        QTest::newRow("language menu") << "menu";
        QTest::newRow("over an error") << "error";
    }
    void the_scanned_program_is_called() {
        QFETCH(QString, place);
        MonitorFixture f;
        f.screen.add_image("12.png");
        f.screen.add_image("1001.png");
        f.start();
        ImageLoaderScreen& s = f.s();
        // The PLC's program 0 is taken over; the entry then holds 12, shown, not called.
        QTRY_VERIFY_WITH_TIMEOUT(s.run_monitor()->prg() == 0, 3000);
        s.popups()->acknowledge_popup();
        s.set_image_name("12");
        s.load_image(false);
        if (place == "servo") {
            s.program_call()->prepare_btn();
            QTRY_VERIFY_WITH_TIMEOUT(f.writes().contains(f.device("servo_on") + "=0"), 4000);
        } else if (place == "select_category" || place == "products") {
            f.screen.app->go_to(place, "left");
        } else if (place == "history") {
            s.run_history()->open_view();
        } else if (place == "settings") {
            s.settings_room()->open_settings_dialog();
        } else if (place == "menu") {
            s.settings_room()->open_menu(nullptr);
        } else if (place == "error") {
            s.popups()->show_error("Image '7' not found.");
        }
        QTest::qWait(100);
        f.plc.sim.clear_log();

        if (place == "products") // typed into the search field, which has the keyboard
            f.screen.app->products_screen()->search_entered(QString::fromUtf8("１００１ "), -1);
        else
            scan(f, "1001");
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 1001"), 6000);
        QCOMPARE(programs_written(f), QStringList{"1001"});
        QCOMPARE(f.screen.app->current_screen(), QString("image_loader"));
        QCOMPARE(f.screen.shown_file(), QString("1001.png"));
        QCOMPARE(s.image_name(), QString("1001"));
    }

    // Enter alone on the browsing screens and under the history view calls nothing: the
    // entry's program was not scanned, typed or picked there.
    void enter_without_a_scan_calls_nothing_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("line selection") << "select_category";
        QTest::newRow("product list") << "products";
        QTest::newRow("history view") << "history";
        QTest::newRow("settings dialog") << "settings";
    }
    void enter_without_a_scan_calls_nothing() {
        QFETCH(QString, place);
        MonitorFixture f;
        f.screen.add_image("12.png");
        f.start();
        ImageLoaderScreen& s = f.s();
        QTRY_VERIFY_WITH_TIMEOUT(s.run_monitor()->prg() == 0, 3000);
        s.popups()->acknowledge_popup();
        s.set_image_name("12");
        if (place == "history")
            s.run_history()->open_view();
        else if (place == "settings")
            s.settings_room()->open_settings_dialog();
        else
            f.screen.app->go_to(place, "left");
        f.plc.sim.clear_log();
        f.screen.app->dispatch_key(13, "\r", {});
        QTest::qWait(1500);
        QVERIFY(programs_written(f).isEmpty());
        QVERIFY(!f.diag.contains("Updating state to: calling"));
    }
};

QTEST_MAIN(TestScanLands)
#include "test_scan_lands.moc"
