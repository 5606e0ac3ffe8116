// The title bar's PLC link model driven with poll results, as the status monitor hands them
// over, and the message line that keeps the latest popup.
#include "screens/image_loader/message_line.h"
#include "screens/image_loader/plc_link_status.h"

#include <QSignalSpy>
#include <QTest>

using namespace tolvar;

namespace {

// Each test that compares model text sets this language first, so the expected strings do not rest
// on the language a new model starts with.
const QString english = QStringLiteral("English");

// A poll that read the whole status, with program word `program`.
PollResult read(const char* at, int ms, int program) {
    // Only the program word is set; the other status words keep what a fresh StatusSnapshot holds.
    // The empty second and third members are the error and the cause, which failed() fills
    // instead. The time must be written as HH:mm:ss, or QTime::fromString gives an invalid time.
    StatusSnapshot s;
    s.program = program;
    return {s, {}, {}, std::chrono::milliseconds(ms), QTime::fromString(at, "HH:mm:ss")};
}

// A poll without a snapshot is a failed one. The time given here is what the offline text shows
// after "since", and the error and cause together decide the words after the colon.
PollResult failed(const char* at, const char* error, const char* cause) {
    return {std::nullopt, error, cause, std::chrono::milliseconds(3000),
            QTime::fromString(at, "HH:mm:ss")};
}

// One step of a row: something the monitor or the screen hands the model.
using Step = std::function<void(PlcLinkStatus&)>;

// The step keeps the bare pointer and runs later, in link(), so the text must outlive the row:
// pass string literals only.
Step address(const char* a) {
    return [a](PlcLinkStatus& m) { m.set_address(a); };
}
// The result is captured by value because the temporary made in the row is gone by the time link()
// runs the step.
Step poll(const PollResult& p) {
    return [p](PlcLinkStatus& m) { m.take_poll(p); };
}
// An empty optional stands for a screen with no program on it. The program stays text, so that a
// spelling such as "0512" reaches the model unchanged.
Step screen(const std::optional<QString>& program) {
    return [program](PlcLinkStatus& m) { m.set_screen_program(program); };
}
// The PLC last answered `ms` ago, at the clock time `at`.
Step answered(int ms, const char* at) {
    // Unlike poll(), this hands over no result, only the age and time of the last answer. That is
    // how a row reaches the "no answer" state without a failed poll.
    return [ms, at](PlcLinkStatus& m) {
        m.watch(std::chrono::milliseconds(ms), QTime::fromString(at, "HH:mm:ss"));
    };
}
Step language(const char* name) {
    return [name](PlcLinkStatus& m) { m.set_language(QString::fromUtf8(name)); };
}

// The cause used by the rows for a refused connection. The model does not show it in full: the
// rows expect just "connection error".
const char* const refused = "cannot connect to the PLC at 127.0.0.1:5000: Connection refused";

} // namespace

// A data column travels as a QVariant, so the list of steps has to be a known metatype. The macro
// must stand outside any namespace and before the first addColumn or QFETCH of this type.
Q_DECLARE_METATYPE(QList<Step>)

class TestPlcLinkStatus : public QObject {
    Q_OBJECT

private slots:
    // Each row gives steps to run in order on a fresh model, then the three things read from it:
    // the link text, the program text and whether the programs differ. The order of the steps
    // matters, since later ones act on what earlier ones left behind.
    void link_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("differ");
        const QString a = "127.0.0.1:5000";
        // With no step at all, the model has neither an address nor a refusal, and says so instead
        // of showing an empty address.
        QTest::newRow("no plc.ini") << QList<Step>{} << "PLC not set up"
                                    << "PLC program unknown" << false;
        QTest::newRow("before the first poll")
            << QList<Step>{address("127.0.0.1:5000")} << "PLC " + a + " waiting for the first poll"
            << "PLC program unknown" << false;
        // The measured 2 ms appears as the band it falls in, not as a number; round_trip_band
        // covers how bands change.
        QTest::newRow("online") << QList<Step>{address("127.0.0.1:5000"),
                                               poll(read("14:00:00", 2, 512))}
                                << "PLC " + a + " online, under 10 ms"
                                << "PLC program 512" << false;
        // 17 ms does not fit under 10 ms, so the second poll lifts the band to 20 ms at once.
        QTest::newRow("the latest round trip")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)),
                           poll(read("14:00:01", 17, 512))}
            << "PLC " + a + " online, under 20 ms"
            << "PLC program 512" << false;
        // The failure takes back the program read a second earlier. "Since" is the time of the
        // failed poll, 14:02:11, not of the last good one, 14:02:10.
        QTest::newRow("offline: connect error")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:02:10", 2, 512)),
                           poll(failed("14:02:11", "connect error", refused))}
            << "PLC " + a + " offline since 14:02:11: connection error"
            << "PLC program unknown" << false;
        // Two polls share this text: the time comes from the first failure, 14:02:11, and the
        // reason from the latest one, the timeout at 14:02:15.
        QTest::newRow("offline since the first failure, with the latest")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11", "connect error", refused)),
                           poll(failed("14:02:15", "connect error", "answer timed out"))}
            << "PLC " + a + " offline since 14:02:11: timed out"
            << "PLC program unknown" << false;
        // A PLC that took the connection and never answered: the likely causes.
        QTest::newRow("never answered")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11", "connect error",
                                       "PLC answer timed out: the PLC accepted the connection but "
                                       "never answered. Likely causes: ..."))}
            << "PLC " + a +
                   " offline since 14:02:11: no answer (port set to ASCII code? no SLMP "
                   "connection set up for this port? remote password?)"
            << "PLC program unknown" << false;
        // The refusal text takes the place of the whole link text, address included, and is shown
        // as it was handed over.
        QTest::newRow("plc.ini refused") << QList<Step>{[](PlcLinkStatus& m) {
            m.set_refused("/c/plc.ini: line 3: key 'port' appears twice in [plc]");
        }} << "plc.ini refused: /c/plc.ini: line 3: key 'port' appears twice in [plc]"
                                         << "PLC program unknown" << false;
        QTest::newRow("IPv6 in brackets") << QList<Step>{address("[fd00::39]:5000")}
                                          << "PLC [fd00::39]:5000 waiting for the first poll"
                                          << "PLC program unknown" << false;
        // The end code in the cause is more exact than the general "connect error", so it is what
        // the operator sees.
        QTest::newRow("end code") << QList<Step>{address("127.0.0.1:5000"),
                                                 poll(failed("09:15:00", "connect error",
                                                             "PLC end code 0xC051"))}
                                  << "PLC " + a + " offline since 09:15:00: end code 0xC051"
                                  << "PLC program unknown" << false;
        // Here the error itself carries the detail and the cause is empty: the quoted setting
        // name, p3, is picked out of the error text.
        QTest::newRow("a missing setting")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("09:15:00", "no device named for 'p3'", ""))}
            << "PLC " + a + " offline since 09:15:00: no p3 in plc.ini"
            << "PLC program unknown" << false;
        // No snapshot, no error and no cause still has to give a reason, so that the text does not
        // end at the colon.
        QTest::newRow("incomplete status")
            << QList<Step>{address("127.0.0.1:5000"), poll(failed("09:15:00", "", ""))}
            << "PLC " + a + " offline since 09:15:00: incomplete status"
            << "PLC program unknown" << false;
        QTest::newRow("back online")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11", "connect error", refused)),
                           poll(read("14:05:00", 3, 512))}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512" << false;
        // The good poll in between ends the first outage, so the second one counts from 14:06:30
        // and not from 14:02:11.
        QTest::newRow("offline again: a new since")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11", "connect error", refused)),
                           poll(read("14:05:00", 3, 512)),
                           poll(failed("14:06:30", "connect error", refused))}
            << "PLC " + a + " offline since 14:06:30: connection error"
            << "PLC program unknown" << false;
        // 2.4 s of silence is still within the limit. Together with the 2600 ms in
        // stale_while_down_or_silent, which already counts as stale, this row pins the limit
        // between the two values.
        QTest::newRow("an answer 2.4 s old: online")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)),
                           answered(2400, "14:00:00")}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512" << false;
        // Silence is weaker than a failed poll: the address text changes, but the program last
        // read stays shown. The age of 3100 ms appears as 3 whole seconds.
        QTest::newRow("no answer for 3 s")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)),
                           answered(3100, "14:00:00")}
            << "PLC " + a + " no answer for 3 s"
            << "PLC program 512" << false;
        QTest::newRow("no answer, counting")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)),
                           answered(3100, "14:00:00"), answered(4200, "14:00:00")}
            << "PLC " + a + " no answer for 4 s"
            << "PLC program 512" << false;
        // A fresh answer age is enough to lift the silence, with no new poll result. The band is
        // still the one from the 2 ms poll.
        QTest::newRow("an answer again")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)),
                           answered(3100, "14:00:00"), answered(100, "14:00:04")}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512" << false;
        QTest::newRow("same program on screen")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)), screen("512")}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512, on screen 512" << false;
        // Programs are compared as numbers, so "0512" equals 512, while the text keeps the
        // screen's own spelling. The screen's program arrives before the poll here, which must
        // give the same result as the other order.
        QTest::newRow("same number, other spelling")
            << QList<Step>{address("127.0.0.1:5000"), screen("0512"),
                           poll(read("14:00:00", 2, 512))}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512, on screen 0512" << false;
        // The programs differ only when both are known and their numbers are unequal; the flag and
        // the wording change together.
        QTest::newRow("other program on screen")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)), screen("513")}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512 differs from 513 on screen" << true;
        QTest::newRow("the PLC takes the screen's program")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)), screen("513"),
                           poll(read("14:00:01", 2, 513))}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 513, on screen 513" << false;
        // An emptied screen drops the comparison altogether: the flag goes back to false and the
        // text names the PLC's program alone.
        QTest::newRow("the screen empties")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)), screen("513"),
                           screen(std::nullopt)}
            << "PLC " + a + " online, under 10 ms"
            << "PLC program 512" << false;
        // The mismatch of 512 and 513 must not outlive the link. Once the poll fails the PLC's
        // program is unknown, so the flag falls even though the screen still shows 513.
        QTest::newRow("offline: nothing to compare")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)), screen("513"),
                           poll(failed("14:00:01", "connect error", refused))}
            << "PLC " + a + " offline since 14:00:01: connection error"
            << "PLC program unknown" << false;
        // The language changes after the failure was taken in, so the model must word its present
        // state anew, without waiting for another poll.
        QTest::newRow("japanese")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11", "connect error", "answer timed out")),
                           language("日本語")}
            << QString::fromUtf8("PLC 127.0.0.1:5000 14:02:11から切断: タイムアウト")
            << QString::fromUtf8("PLCのプログラム不明") << false;
        // The poll's own causes in the operator's language.
        QTest::newRow("japanese: connection error")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11", "connect error", refused)), language("日本語")}
            << QString::fromUtf8("PLC 127.0.0.1:5000 14:02:11から切断: 接続エラー")
            << QString::fromUtf8("PLCのプログラム不明") << false;
        // The wrong value, 50x, is lifted out of the quoted part of the English error and put into
        // the translated sentence.
        QTest::newRow("vietnamese: a bad port")
            << QList<Step>{address("127.0.0.1:5000"),
                           poll(failed("14:02:11",
                                       "PLC setting \"port\" is not a port number: \"50x\"", "")),
                           language("Tiếng Việt")}
            << QString::fromUtf8(
                   "PLC 127.0.0.1:5000 mất kết nối từ 14:02:11: cổng \"50x\" sai trong plc.ini")
            << QString::fromUtf8("Chưa rõ chương trình PLC") << false;
        // A change of language alters the words only: the band, both program numbers and the flag
        // stay as they were.
        QTest::newRow("vietnamese")
            << QList<Step>{address("127.0.0.1:5000"), poll(read("14:00:00", 2, 512)), screen("513"),
                           language("Tiếng Việt")}
            << QString::fromUtf8("PLC 127.0.0.1:5000 trực tuyến, dưới 10 ms")
            << QString::fromUtf8("Chương trình PLC 512 khác 513 trên màn hình") << true;
    }

    // English is set before the steps run, so a row that ends with a language() step overrides it.
    // QTEST compares each result with the named column of the current row.
    void link() {
        QFETCH(QList<Step>, steps);
        PlcLinkStatus model;
        model.set_language(english);
        for (const Step& step : steps)
            step(model);
        QTEST(model.text(), "text");
        QTEST(model.program_text(), "program");
        QTEST(model.programs_differ(), "differ");
    }

    // What the run state and the checkpoints say while the PLC does not answer.
    void stale_while_down_or_silent() {
        // Goes through the whole cycle on one model, so each check depends on the calls before it:
        // not yet polled, answered, silent, failed, answered again.
        PlcLinkStatus model;
        model.set_language(english);
        model.set_address("127.0.0.1:5000");
        // A link that has not been polled yet is not stale, although nothing has answered.
        QVERIFY(!model.stale());
        model.take_poll(read("14:00:00", 2, 512));
        QVERIFY(!model.stale());
        QCOMPARE(model.stale_text(), QString());
        // No poll has failed, so the stale text can only name the last answer, 14:00:00.
        model.watch(std::chrono::milliseconds(2600), QTime(14, 0, 0));
        QVERIFY(model.stale());
        QCOMPARE(model.stale_text(), QString("PLC offline since 14:00:00"));
        // From here the time of the failed poll, 14:00:05, replaces that of the last answer.
        model.take_poll(failed("14:00:05", "connect error", refused));
        QCOMPARE(model.stale_text(), QString("PLC offline since 14:00:05"));
        model.set_language(QString::fromUtf8("日本語"));
        QCOMPARE(model.stale_text(), QString::fromUtf8("PLC 14:00:05から切断"));
        model.take_poll(read("14:00:06", 2, 512));
        QVERIFY(!model.stale());
    }

    // The band shown for a sequence of round trips, and the last one kept whole for
    // assistive tools: a slower answer shows at once, a faster one only once ten polls in
    // a row have fitted a lower band.
    void round_trip_band_data() {
        // The text column holds the band and the detail column the exact last round trip, so a row
        // can show that the two part ways: after 260 and nine times 3 ms they read "under 500 ms"
        // and "3 ms".
        QTest::addColumn<QList<int>>("round_trips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        const QString a = "PLC 127.0.0.1:5000 online, ";
        QTest::newRow("one poll") << QList<int>{3} << a + "under 10 ms" << a + "3 ms";
        QTest::newRow("jitter within a band")
            << QList<int>{3, 7, 1, 9} << a + "under 10 ms" << a + "9 ms";
        QTest::newRow("slower: up at once")
            << QList<int>{3, 3, 260} << a + "under 500 ms" << a + "260 ms";
        // The longest run of polls under 10 ms here is eight, and the 11 after it starts the count
        // anew, so the band stays at 20 ms to the end.
        QTest::newRow("hovering at a bound: stays up")
            << QList<int>{9, 11, 9, 11, 9, 9, 9, 9, 9, 9, 9, 9, 11, 9} << a + "under 20 ms"
            << a + "9 ms";
        // Nine polls of 3 ms follow the 260, one short of the ten needed to come down.
        QTest::newRow("faster for nine polls: stays up")
            << QList<int>{260, 3, 3, 3, 3, 3, 3, 3, 3, 3} << a + "under 500 ms" << a + "3 ms";
        // Exactly ten polls follow the 260. The highest of them is 30 ms, so the band drops to 50
        // ms and not to the 10 ms that the last poll alone would give.
        QTest::newRow("faster for ten polls: the highest of them")
            << QList<int>{260, 3, 3, 3, 3, 30, 3, 3, 3, 3, 3} << a + "under 50 ms" << a + "3 ms";
        QTest::newRow("past the last bound")
            << QList<int>{7000} << a + "under 5000 ms" << a + "7000 ms";
    }

    // Clock time and program are the same in each poll, which leaves the round trip as the only
    // thing that can change the text.
    void round_trip_band() {
        QFETCH(QList<int>, round_trips);
        PlcLinkStatus model;
        model.set_language(english);
        model.set_address("127.0.0.1:5000");
        for (int ms : round_trips)
            model.take_poll(read("14:00:00", ms, 512));
        QTEST(model.text(), "text");
        QTEST(model.detail(), "detail");
    }

    // A link lost and found again starts from the band of its first answer.
    void band_after_link_loss() {
        // Without the failed poll, 4 ms after 300 ms would still read "under 500 ms", since one
        // fast answer is not enough to come down. The failure drops that history.
        PlcLinkStatus model;
        model.set_language(english);
        model.set_address("127.0.0.1:5000");
        model.take_poll(read("14:00:00", 300, 512));
        model.take_poll(failed("14:00:01", "connect error", refused));
        model.take_poll(read("14:00:02", 4, 512));
        QCOMPARE(model.text(), QString("PLC 127.0.0.1:5000 online, under 10 ms"));
    }

    // The same result every second redraws nothing, nor does a round trip that changes
    // within its band.
    void same_look_again() {
        PlcLinkStatus model;
        model.set_language(english);
        model.set_address("127.0.0.1:5000");
        model.take_poll(read("14:00:00", 2, 512));
        // The spy starts after the first good poll, so the signals of setting up the model are not
        // counted.
        QSignalSpy changed(&model, &PlcLinkStatus::changed);
        model.take_poll(read("14:00:01", 2, 512));
        model.take_poll(read("14:00:02", 8, 512));
        QCOMPARE(changed.count(), 0);
        // The first failure changes the look and signals once. The second has the same cause and
        // keeps the first one's "since", so the text is the same and no signal follows.
        model.take_poll(failed("14:00:02", "connect error", refused));
        model.take_poll(failed("14:00:03", "connect error", refused));
        QCOMPARE(changed.count(), 1);
    }

    void message_line() {
        // The line asks this clock through a reference, so setting the variable moves the time for
        // the next message. It must outlive the line.
        QTime now = QTime(14, 2, 11);
        MessageLine line(nullptr, [&now] { return now; });
        QSignalSpy changed(&line, &MessageLine::changed);
        line.keep("Image '999' not found.");
        QCOMPARE(line.text(), QString("14:02:11  Image '999' not found."));
        now = QTime(14, 3, 0);
        // A line break in a popup's text becomes a space, since the message has one line to fit
        // on.
        line.keep("No PLC setting.\nSecond line");
        QCOMPARE(line.text(), QString("14:03:00  No PLC setting. Second line"));
        line.clear();
        QCOMPARE(line.text(), QString());
        line.clear();
        // Two messages and the first clear make three signals; clearing a line that is already
        // empty makes none.
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TestPlcLinkStatus)
#include "test_plc_link_status.moc"
