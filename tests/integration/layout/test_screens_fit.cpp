// Every screen, dialog, menu, message and view of the real station at the smallest window
// (1024 x 640), in each language, with what makes texts long: product names of the length
// they have on the line, the longest run state, the programs differing, the longest
// message kept, the PLC offline with the longest cause. Every text must fit its room, stay
// whole in the window, cover no other and be in the language (text_fit.h).
#include "station_view.h"
#include "text_fit.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// The texts shown exactly as given, whatever the language.
QSet<QString> fixed_texts() {
    return {"Waiting...",     "OK!",    "NG!",  "ERROR!",          "Settings",
            "Browse",         "CANCEL", "SAVE", "QR code type:",   "Program number",
            "Product Name",   "OK",     "NG",   "Save Checkpoint", "Updated successfully!",
            "No PLC setting."};
}

// The program of long_catalogue() whose name is in `language`.
QString program_named_in(const QString& language) {
    if (language == QString::fromUtf8("日本語"))
        return "512";
    if (language == QString::fromUtf8("Tiếng Việt"))
        return "513";
    return "1001";
}

QString text(const char* key, const QString& language) {
    return station_text(QString::fromLatin1(key), language);
}

// The longest of the messages the message line may keep, in `language`.
QString longest_message(const QString& language) {
    const QStringList messages{
        text("plc_error", language),
        text("refused_no_picture", language),
        text("refused_entry_differs", language).arg("1001", "512"),
        text("refused_running_call", language).arg("1001", "512"),
        text("refused_programs_differ", language).arg("1001", "512"),
        text("start_late", language).arg("1001"),
        text("release_pending", language)
            .arg("M104", "sw", "1", "14:02:11", text("plc_connect_error", language)),
    };
    return *std::max_element(
        messages.begin(), messages.end(),
        [](const QString& a, const QString& b) { return a.size() < b.size(); });
}

PollResult read_program(int program) {
    StatusSnapshot snapshot;
    snapshot.program = program;
    snapshot.running = 2;
    return {snapshot, {}, {}, std::chrono::milliseconds(12), QTime(14, 2, 10)};
}

PollResult failed_with_longest_cause() {
    return {std::nullopt,
            "PLC setting \"port\" is not a port number: \"50000x\"",
            {},
            std::chrono::milliseconds(0),
            QTime(14, 2, 11)};
}

} // namespace

class TestScreensFit : public QObject {
    Q_OBJECT

    static void fits(const QString& language) {
        StationView v;
        v.open(language);
        if (QTest::currentTestFailed())
            return;
        TextFit fit(v.window, language, fixed_texts());
        ImageLoaderScreen& s = v.screen();
        PlcLinkStatus* link = s.run_monitor()->link_status();
        link->set_address("192.168.100.100:5000");
        link->take_poll(read_program(7));
        v.show_product(program_named_in(language));
        s.run_monitor()->ready_state();
        s.message_line()->keep(longest_message(language));
        StationView::settle();
        QVERIFY(link->programs_differ());
        fit.check_settled(v.screen_item("image_loader"), "operator screen");

        v.go_to("select_category");
        fit.check_settled(v.screen_item("select_category"), "line selection");
        v.app().set_current_line("P300");
        v.go_to("products");
        fit.check_settled(v.screen_item("products"), "product list");
        v.go_to("image_loader");

        s.run_history()->open_view();
        QTRY_VERIFY(v.opened("history_view"));
        fit.check(StationView::popup_item(v.object("history_view")), "history view");
        s.run_history()->close_view();
        s.settings_room()->open_settings_dialog();
        QTRY_VERIFY(v.opened("settings_dialog"));
        fit.check(StationView::popup_item(v.object("settings_dialog")), "settings dialog");
        s.settings_room()->cancel_settings_dialog();
        s.settings_room()->open_menu(v.item("btn_language"));
        QTRY_VERIFY(v.opened("language_menu"));
        fit.check(StationView::popup_item(v.object("language_menu")), "language menu");
        s.settings_room()->menu_closed();
        QTRY_VERIFY(!v.opened("language_menu"));

        check_messages(v, fit, language);
        s.mark_tools()->show_add_checkpoint_popup();
        QTRY_VERIFY(v.opened("checkpoint_dialog"));
        fit.check(StationView::popup_item(v.object("checkpoint_dialog")), "checkpoint dialog");
        s.mark_tools()->cancel_dialog();
        QTRY_VERIFY(!v.opened("checkpoint_dialog"));

        link->take_poll(failed_with_longest_cause());
        StationView::settle();
        QVERIFY(link->stale());
        fit.check_settled(v.screen_item("image_loader"), "operator screen, PLC offline");
        v.go_to("products");
        fit.check_settled(v.screen_item("products"), "product list, PLC offline");
        QVERIFY2(fit.problems().isEmpty(), qPrintable(fit.problems().join('\n')));
    }

    // An error, a held message and an information message, each with its longest text.
    static void check_messages(StationView& v, TextFit& fit, const QString& language) {
        PopupSlot& popups = *v.screen().popups();
        popups.show_error(text("plc_error", language));
        QTRY_VERIFY(v.opened("popup"));
        fit.check(StationView::popup_item(v.object("popup")), "error message");
        popups.acknowledge_popup();
        QTRY_VERIFY(!v.opened("popup"));
        popups.hold_popup(text("release_pending", language)
                              .arg("M104", "sw", "1", "14:02:11", text("plc_timed_out", language)));
        QTRY_VERIFY(v.opened("popup"));
        fit.check(StationView::popup_item(v.object("popup")), "held message");
        popups.release_held_popup();
        QTRY_VERIFY(!v.opened("popup"));
        popups.show_popup(text("plc_calling", language), false);
        QTRY_VERIFY(v.opened("popup"));
        fit.check(StationView::popup_item(v.object("popup")), "information message");
        popups.acknowledge_popup();
        QTRY_VERIFY(!v.opened("popup"));
    }

private slots:
    void in_english() { fits("English"); }
    void in_japanese() { fits(QString::fromUtf8("日本語")); }
    void in_vietnamese() { fits(QString::fromUtf8("Tiếng Việt")); }
};

QTEST_MAIN(TestScreensFit)
#include "test_screens_fit.moc"
