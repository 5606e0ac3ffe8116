// A product chosen on the list, against a simulated PLC: the operator screen shows the
// program without a word to the PLC; Enter then has the PLC call exactly that program.
#include "integration/monitor/monitor_fixture.h"
#include "screens/products/product_screen.h"

using namespace tolvar;
using namespace tolvar::testing;

class TestProductHandOver : public QObject {
    Q_OBJECT

private slots:
    void chosen_program_is_shown_then_called_with_enter() {
        MonitorFixture f;
        f.screen.add_image("512.png");
        f.start();
        // The station takes over the PLC's program first; its message is not this test's.
        QTRY_VERIFY_WITH_TIMEOUT(f.s().run_monitor()->prg() == 0, 3000);
        f.s().popups()->acknowledge_popup();
        Tolvar& app = *f.screen.app;
        app.catalogue().replace(
            ProductList{{"P300", "7", "Bracket A"}, {"P300", "512", "Bracket"}});
        app.set_current_line("P300");
        app.go_to("products", "left");
        f.plc.sim.clear_log();

        app.products_screen()->choose_product("512");
        QCOMPARE(app.current_screen(), QString("image_loader"));
        QCOMPARE(f.screen.shown_file(), QString("512.png"));
        QVERIFY(!app.current_program());
        QTest::qWait(2500); // two polls and more
        QVERIFY(f.writes().isEmpty());
        QVERIFY(!f.diag.contains("Updating state to: calling"));

        QVERIFY(app.dispatch_key(13, "\r", {}));
        QTRY_VERIFY_WITH_TIMEOUT(f.diag.contains("Called prg: 512"), 6000);
        QCOMPARE(f.writes(), QStringList({"M100=0", "D100=512", "M101=1", "M101=0", "M100=1",
                                          "M103=1", "M103=0"}));
    }
};

QTEST_MAIN(TestProductHandOver)
#include "test_product_hand_over.moc"
