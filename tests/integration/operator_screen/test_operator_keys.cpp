// The window-wide keys of the operator screen and the stepping of the program number.
#include "screen_fixture.h"
#include "shell/diagnostics.h"

using namespace tolvar;
using namespace tolvar::testing;

namespace {
constexpr int enter = 13, escape = 27, up = 273, down = 274;
const QStringList none;
} // namespace

class TestOperatorKeys : public QObject {
    Q_OBJECT

private slots:
    void enter_closes_a_popup_before_it_looks_up() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.screen().popups()->show_popup("message");
        QTRY_VERIFY(f.screen().popups()->popup_open());
        f.screen().set_image_name("512");
        QVERIFY(f.app->dispatch_key(enter, "", none));
        QTRY_VERIFY(!f.screen().popups()->popup_open());
        QVERIFY(f.shown_file().isEmpty());
        QVERIFY(f.app->dispatch_key(enter, "", none));
        QCOMPARE(f.shown_file(), QString("512.png"));
    }

    void enter_with_a_dialog_open_does_nothing() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.screen().popups()->open_dialog();
        f.screen().set_image_name("512");
        QVERIFY(f.app->dispatch_key(enter, "", none));
        QTest::qWait(20);
        QVERIFY(f.shown_file().isEmpty());
        QVERIFY(!f.screen().popups()->popup_open());
        f.screen().popups()->dismiss_dialog();
        QTRY_VERIFY(!f.screen().popups()->dialog_open());
    }

    void escape_and_other_keys() {
        ScreenFixture f;
        f.start();
        QVERIFY(f.app->dispatch_key(escape, "", none)); // no popup: handled all the same
        QVERIFY(!f.app->dispatch_key('a', "a", none));
        DiagnosticCapture diag;
        QVERIFY(f.app->dispatch_key(enter, "", {"ctrl"}));
        QCOMPARE(diag.lines().value(0), QString("Ctrl+Enter triggered"));
    }

    void stepping_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("up on empty") << up << ""
                                     << "1" << true;
        QTest::newRow("down on empty") << down << ""
                                       << "1" << true;
        QTest::newRow("up drops leading zeros") << up << "007"
                                                << "8" << true;
        QTest::newRow("up with blanks and sign") << up << " +41 "
                                                 << "42" << true;
        QTest::newRow("down") << down << "513"
                              << "512" << true;
        QTest::newRow("down on 1") << down << "1"
                                   << "1" << true;
        QTest::newRow("down on 0") << down << "0"
                                   << "0" << true;
        QTest::newRow("down on negative") << down << "-3"
                                          << "-3" << true;
        QTest::newRow("up at the top") << up << "9223372036854775807"
                                       << "9223372036854775807" << true;
        QTest::newRow("up on a name") << up << "sample"
                                      << "sample" << false;
    }
    void stepping() {
        QFETCH(int, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, reloads);
        ScreenFixture f;
        f.start();
        f.screen().set_image_name(before);
        QVERIFY(f.app->dispatch_key(key, "", none));
        QCOMPARE(f.screen().image_name(), after);
        QVERIFY(!f.screen().popups()->popup_open());
        QTest::qWait(250);
        // The reload 0.1 s later finds no picture: its popup shows that it ran.
        QCOMPARE(f.screen().popups()->popup_open(), reloads);
        if (reloads)
            QCOMPARE(f.screen().popups()->popup_message(),
                     QString("Image '%1' not found.").arg(after.trimmed()));
    }

    void keys_act_on_the_operator_screen_from_any_screen() {
        ScreenFixture f;
        f.add_image("8.png");
        f.start();
        f.app->go_to("products", "left");
        f.screen().set_image_name("7");
        QVERIFY(f.app->dispatch_key(up, "", none));
        QTRY_COMPARE(f.shown_file(), QString("8.png"));
        QCOMPARE(f.app->current_screen(), QString("products"));
    }
};

QTEST_MAIN(TestOperatorKeys)
#include "test_operator_keys.moc"
