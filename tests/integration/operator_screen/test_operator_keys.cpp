// The window's keys on the operator screen and the stepping of the program number; where a
// scan's digits go and what its Enter does from every screen, dialog and view; Escape.
#include "screen_fixture.h"
#include "shell/diagnostics.h"

using namespace tolvar;
using namespace tolvar::testing;

namespace {
// Key codes as dispatch_key() takes them. Printable keys are passed as their character code
// together with their text, as with 'a' below.
constexpr int enter = 13, escape = 27, up = 273, down = 274;
// The empty list of modifier keys, as opposed to {"ctrl"}. KeyFocus::none is something else: it
// says that no text field has the focus.
const QStringList none;
} // namespace

// These tests send keys to the application through dispatch_key(), without a window, and read the
// result from the entry, the picture, the popup slot and the current screen. The return value
// tells whether the key was handled, which is not the same as whether it had an effect. What Enter
// does depends on what came before it: after freshly typed digits it acts on them as a scan,
// otherwise it first closes an open message or is left to a browsing screen. Up and Down change
// the number at once and look it up a little later.
class TestOperatorKeys : public QObject {
    Q_OBJECT

private slots:
    void enter_closes_a_popup_before_it_looks_up() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.screen().popups()->show_popup("message");
        QTRY_VERIFY(f.screen().popups()->popup_open());
        // Set directly and not typed, so no scan is pending and the first Enter only closes the
        // message. Had the digits come as keys, that same Enter would also look them up, as
        // enter_acts_on_the_scan() shows.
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
        // Reported as handled although nothing happens: the open dialog swallows the key.
        QVERIFY(f.app->dispatch_key(enter, "", none));
        // Gives a delayed lookup or its message the time to appear before both are ruled out.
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
        // A letter is not handled when no text field has the focus, while a digit would be.
        QVERIFY(!f.app->dispatch_key('a', "a", none));
        // Started only now, so that the first captured line belongs to Ctrl+Enter. value(0) gives
        // an empty string if nothing was written, which fails the comparison instead of reading
        // past the end.
        DiagnosticCapture diag;
        QVERIFY(f.app->dispatch_key(enter, "", {"ctrl"}));
        QCOMPARE(diag.lines().value(0), QString("Ctrl+Enter triggered"));
    }

    // An entry that reads as a number is stepped and looked up again even if the step leaves it
    // unchanged; one that does not is left alone and no lookup follows.
    void stepping_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("up on empty") << up << ""
                                     << "1" << true;
        // An empty entry becomes 1 in both directions, so Down does not lead to 0 or below.
        QTest::newRow("down on empty") << down << ""
                                       << "1" << true;
        // The entry is rewritten from its value: "007" is read as 7 and comes back as "8".
        QTest::newRow("up drops leading zeros") << up << "007"
                                                << "8" << true;
        QTest::newRow("up with blanks and sign") << up << " +41 "
                                                 << "42" << true;
        QTest::newRow("down") << down << "513"
                              << "512" << true;
        QTest::newRow("down on 1") << down << "1"
                                   << "1" << true;
        // Down stops at 1 but does not lift what is already lower: 0 stays 0 and -3 stays -3.
        QTest::newRow("down on 0") << down << "0"
                                   << "0" << true;
        QTest::newRow("down on negative") << down << "-3"
                                          << "-3" << true;
        // The largest signed 64-bit number. One more would overflow, so Up leaves it as it is.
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
        // Started without any picture, so that every lookup fails and leaves a message as its
        // trace.
        f.start();
        f.screen().set_image_name(before);
        QVERIFY(f.app->dispatch_key(key, "", none));
        QCOMPARE(f.screen().image_name(), after);
        // The number has already changed here, but the lookup has not yet run; the key only
        // schedules it.
        QVERIFY(!f.screen().popups()->popup_open());
        QTest::qWait(250);
        // The reload 0.1 s later finds no picture: its popup shows that it ran.
        QCOMPARE(f.screen().popups()->popup_open(), reloads);
        if (reloads)
            QCOMPARE(f.screen().popups()->popup_message(),
                     QString("Image '%1' not found.").arg(after.trimmed()));
    }

    // Enter, Up and Down belong to the browsing screens' own controls (a line button, the
    // product rows) unless a scan came; Escape leaves for the operator screen.
    void browsing_screens_keep_their_keys_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("line selection") << "select_category";
        QTest::newRow("product list") << "products";
    }
    void browsing_screens_keep_their_keys() {
        QFETCH(QString, screen);
        ScreenFixture f;
        f.add_image("7.png");
        f.add_image("8.png");
        f.start();
        // Pictures for 7 and 8 both exist, so a stray Enter would show one and a stray Up would
        // change the entry to 8 and show the other.
        f.screen().set_image_name("7");
        f.app->go_to(screen, "left");
        // Enter is refused here only because no digits were typed before it;
        // enter_acts_on_the_scan() covers these two screens with a scan.
        for (int key : {up, down, enter})
            QVERIFY(!f.app->dispatch_key(key, "", none));
        QTest::qWait(250); // a stepping reload would have run
        QCOMPARE(f.screen().image_name(), QString("7"));
        QVERIFY(f.shown_file().isEmpty());
        QVERIFY(f.app->dispatch_key(escape, "", none));
        QCOMPARE(f.app->current_screen(), QString("image_loader"));
    }

    // Digits typed while no text field has the focus go to the entry: the first replaces its
    // text, the others follow; full-width digits count as digits and blanks around a scan
    // are dropped. Typed into a text field, they are the field's.
    void digits_reach_the_entry_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("entry");
        // The focus travels through the table as an int and is cast back to KeyFocus in
        // digits_reach_the_entry().
        const int nowhere = int(KeyFocus::none), field = int(KeyFocus::text_field);
        QTest::newRow("digits") << "1001" << nowhere << "1001";
        QTest::newRow("full width") << QString::fromUtf8("１２") << nowhere << "12";
        // The blank in the middle is dropped too, and it does not start a new number: the digits
        // after it are still appended.
        QTest::newRow("blanks after the first digit") << "10 01 " << nowhere << "1001";
        // The s neither clears the entry nor counts as the first character. The 1 replaces 512,
        // the q is skipped and the 2 follows, which gives 12.
        QTest::newRow("letters stay out") << "s1q2" << nowhere << "12";
        QTest::newRow("into another field") << "1001" << field << "512";
    }
    void digits_reach_the_entry() {
        QFETCH(QString, typed);
        QFETCH(int, focus);
        QFETCH(QString, entry);
        ScreenFixture f;
        f.start();
        // An old text in the entry tells replacing from appending: if the first digit did not
        // replace it, 1001 would end up as 5121001.
        f.screen().set_image_name("512");
        f.app->go_to("select_category", "left");
        // The result is not checked, because the rows mix digits with characters that do not
        // belong to the entry.
        for (QChar c : typed)
            f.app->dispatch_key(c.unicode(), QString(c), none, KeyFocus(focus));
        QCOMPARE(f.screen().image_name(), entry);
    }

    // Enter after a scan acts on the scan wherever it came: what is in the way closes and
    // the operator screen shows the scanned program. A held message stays and the scan is
    // only shown; a checkpoint dialog keeps the scan waiting in the entry.
    void enter_acts_on_the_scan_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("shown");
        QTest::newRow("operator screen") << "operator" << true;
        QTest::newRow("line selection") << "select_category" << true;
        QTest::newRow("product list") << "products" << true;
        QTest::newRow("history view") << "history" << true;
        QTest::newRow("language menu") << "menu" << true;
        QTest::newRow("settings dialog") << "settings" << true;
        QTest::newRow("a message") << "popup" << true;
        QTest::newRow("a held message") << "held" << true;
        // The only place where the picture stays away: the entry takes 1001, but no lookup runs
        // while this dialog is open.
        QTest::newRow("checkpoint dialog") << "mark_dialog" << false;
    }
    void enter_acts_on_the_scan() {
        QFETCH(QString, place);
        QFETCH(bool, shown);
        ScreenFixture f;
        f.add_image("1001.png");
        f.start();
        ImageLoaderScreen& s = f.screen();
        // An older program with no picture in the folder, so that a picture shown at the end can
        // only come from the scan.
        s.set_image_name("512");
        // The "operator" row matches no branch and stays on the plain operator screen.
        if (place == "select_category" || place == "products")
            f.app->go_to(place, "left");
        else if (place == "history")
            s.run_history()->open_view();
        else if (place == "menu")
            s.settings_room()->open_menu(nullptr);
        else if (place == "settings")
            s.settings_room()->open_settings_dialog();
        else if (place == "popup")
            s.popups()->show_error("Image '512' not found.");
        else if (place == "held")
            s.popups()->hold_popup("M104 (sw) is still 1");
        else if (place == "mark_dialog")
            s.popups()->open_dialog();
        // Whatever was opened has to be up before the first digit, since these rows are about a
        // scan that arrives afterwards.
        QTest::qWait(20);
        for (QChar c : QString("1001"))
            QVERIFY(f.app->dispatch_key(c.unicode(), QString(c), none));
        QVERIFY(f.app->dispatch_key(enter, "", none));
        QTest::qWait(50);
        QCOMPARE(f.shown_file(), shown ? QString("1001.png") : QString());
        QCOMPARE(s.image_name(), QString("1001"));
        QCOMPARE(f.app->current_screen(), QString("image_loader"));
        QVERIFY(!s.run_history()->view_open());
        QVERIFY(!s.settings_room()->menu_open());
        // The settings dialog stays open although the scan is looked up, unlike the menu and the
        // history view, which close.
        QCOMPARE(s.settings_room()->dialog_open(), place == "settings");
        QCOMPARE(s.popups()->popup_held(), place == "held");
        QCOMPARE(s.popups()->dialog_open(), place == "mark_dialog");
    }

    // A message closes with an Enter that has no new digits before it, and the next Enter
    // looks up; a held one stays.
    void enter_without_a_scan_only_closes_the_message() {
        ScreenFixture f;
        f.add_image("512.png");
        f.start();
        f.screen().set_image_name("512");
        for (QChar c : QString("51"))
            f.app->dispatch_key(c.unicode(), QString(c), none);
        // Shown after the digits, which makes them old for the next Enter: it closes the message
        // and looks nothing up. In the "a message" row of enter_acts_on_the_scan() the order is
        // reversed and the Enter acts on the scan.
        f.screen().popups()->show_error("Image '5' not found.");
        QTRY_VERIFY(f.screen().popups()->popup_open());
        QVERIFY(f.app->dispatch_key(enter, "", none));
        QTRY_VERIFY(!f.screen().popups()->popup_open());
        QVERIFY(f.shown_file().isEmpty());
    }

    // The first column lists what is open, separated by blanks, and the second what a single
    // Escape must leave. One press closes one layer, so the settings survive under a message or a
    // chooser.
    void escape_closes_the_topmost_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("left_open");
        QTest::newRow("a message over the settings") << "popup settings"
                                                     << "settings";
        QTest::newRow("a chooser over the settings") << "chooser settings"
                                                     << "settings";
        QTest::newRow("the settings dialog") << "settings"
                                             << "";
        QTest::newRow("the language menu") << "menu"
                                           << "";
        QTest::newRow("the history view") << "history"
                                          << "";
        // A held message does not give way to Escape, unlike the error in the first row.
        QTest::newRow("a held message") << "held"
                                        << "held";
        QTest::newRow("a browsing screen") << "products"
                                           << "";
    }
    void escape_closes_the_topmost() {
        QFETCH(QString, open);
        QFETCH(QString, left_open);
        ScreenFixture f;
        f.start();
        ImageLoaderScreen& s = f.screen();
        SettingsRoom& room = *s.settings_room();
        bool chooser_closed = false;
        // The room does not close the chooser itself but asks for it with this signal. The handler
        // answers for the path set_path() was called with, and the empty URL means that nothing
        // was chosen.
        connect(&room, &SettingsRoom::chooser_close_requested, this, [&] {
            chooser_closed = true;
            room.chooser_answered("img", QUrl());
        });
        // Installed before set_path() below, which is the call that opens the chooser.
        room.set_chooser([](const QString&) {}); // stays open until answered
        // The order of the words has no effect. The branches below open the settings first and the
        // chooser or message after them, so that these lie on top.
        const QStringList opened = open.split(' ');
        if (opened.contains("settings"))
            room.open_settings_dialog();
        if (opened.contains("chooser"))
            room.set_path("img");
        if (opened.contains("popup"))
            s.popups()->show_error("x");
        if (opened.contains("held"))
            s.popups()->hold_popup("x");
        if (opened.contains("menu"))
            room.open_menu(nullptr);
        if (opened.contains("history"))
            s.run_history()->open_view();
        if (opened.contains("products"))
            f.app->go_to("products", "left");
        QTest::qWait(20);
        QVERIFY(f.app->dispatch_key(escape, "", none));
        QTest::qWait(20);
        // With a chooser open the Escape must go to it; in the other rows no such request may be
        // made.
        QCOMPARE(chooser_closed, opened.contains("chooser"));
        QCOMPARE(room.dialog_open(), left_open == "settings");
        // An error closes here because Escape is the operator's own key; dismiss_popup() would
        // have left it open.
        QCOMPARE(s.popups()->popup_open(), left_open == "held");
        QVERIFY(!room.menu_open());
        QVERIFY(!s.run_history()->view_open());
        QCOMPARE(f.app->current_screen(), QString("image_loader"));
    }
};

// The application object made here also carries the event loop that qWait() and the QTRY_ checks
// run, without which the delayed lookups and popups would not arrive.
QTEST_MAIN(TestOperatorKeys)
#include "test_operator_keys.moc"
