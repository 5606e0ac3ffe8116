// Settings load and store through the application object, and the language table.
#include "shell/diagnostics.h"
#include "shell/file_locations.h"
#include "shell/text_rows.h"
#include "shell/texts.h"
#include "app/tolvar.h"
#include "unit/shell/config_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tolvar;
using namespace tolvar::testing;

namespace {

// Runs the constructor's deferred settings and catalogue loads.
void start_up(Tolvar&) {
    // A test function has no running event loop, so deferred work waits until events are processed
    // here. Without this step the checks would see the object before its settings file was read.
    QCoreApplication::processEvents();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row. Every test therefore starts
    // without a config folder, and missing_config_folder_keeps_the_value_in_memory depends on
    // that.
    void init() { QDir(config_dir()).removeRecursively(); }

    void defaults_without_a_settings_file() {
        // The folder is there and the file is not, so the last check shows that start-up creates
        // no config.ini even where it has a place for one.
        QDir().mkpath(config_dir());
        Tolvar app(nullptr);
        start_up(app);
        QCOMPARE(app.lang(), QString::fromUtf8("日本語"));
        QCOMPARE(app.qr_type(), QString("program"));
        QVERIFY(!app.img_directory());
        QVERIFY(!app.product_file_path());
        QVERIFY(!app.products());
        QVERIFY(!QFile::exists(config_file()));
    }

    // A [Settings] section without qr_type gets the default written into the file at start-up,
    // while the language the user chose stays as it is.
    void language_only_gains_qr_type() {
        write_config("[Settings]\nlanguage = English\n");
        Tolvar app(nullptr);
        start_up(app);
        QCOMPARE(app.lang(), QString("English"));
        QCOMPARE(app.get_lang("hint_text"), QString("Enter Program number"));
        QCOMPARE(app.qr_type(), QString("program"));
        QCOMPARE(config_bytes(),
                 QByteArray("[Settings]\nlanguage = English\nqr_type = program\n\n"));
    }

    // Without a [Settings] section nothing is added. The byte comparison would also catch a mere
    // rewrite, which would end the section with an extra blank line.
    void file_without_settings_section_is_left_alone() {
        write_config("[Other]\nkey = value\n");
        Tolvar app(nullptr);
        start_up(app);
        QCOMPARE(config_bytes(), QByteArray("[Other]\nkey = value\n"));
        QCOMPARE(app.lang(), QString::fromUtf8("日本語"));
    }

    void keys_in_capitals_are_read_and_written_back_lower_case() {
        write_config("[Other]\na = 1\n\n[Settings]\nQR_TYPE = name\nImg_Directory = /srv/images\n");
        Tolvar app(nullptr);
        start_up(app);
        QCOMPARE(app.qr_type(), QString("name"));
        QCOMPARE(app.img_directory(), std::optional<QString>("/srv/images"));
        app.set_lang(QString::fromUtf8("Tiếng Việt"));
        // The stored file keeps the other section and the order of the existing keys. language was
        // not there before, so it goes to the end of [Settings].
        app.set_config("language", QString::fromUtf8("Tiếng Việt"));
        QCOMPARE(QString::fromUtf8(config_bytes()),
                 QString::fromUtf8("[Other]\na = 1\n\n[Settings]\nqr_type = name\n"
                                   "img_directory = /srv/images\nlanguage = Tiếng Việt\n\n"));
    }

    void unknown_language_keeps_japanese() {
        write_config("[Settings]\nlanguage = Klingon\nqr_type = program\n");
        // Made before the application object, so that lines written while it starts up are
        // captured as well.
        DiagnosticCapture diag;
        Tolvar app(nullptr);
        start_up(app);
        QCOMPARE(app.lang(), QString::fromUtf8("日本語"));
        QVERIFY(diag.lines().join('\n').contains("Klingon"));
    }

    void unparseable_file_is_never_overwritten_data() {
        QTest::addColumn<QByteArray>("hand_made");
        QTest::newRow("key outside any section")
            << QByteArray("qr_type = name\n[Settings]\nlanguage = English\n");
        QTest::newRow("CR inside a value") << QByteArray("[Settings]\nqr_type = na\rme\n");
        // The length is needed because of the NUL: 11 bytes of header line, 10 of "qr_type = " and
        // 6 of "na", NUL, "me" and line feed make 27.
        QTest::newRow("NUL inside a value") << QByteArray("[Settings]\nqr_type = na\0me\n", 27);
    }
    void unparseable_file_is_never_overwritten() {
        QFETCH(QByteArray, hand_made);
        write_config(hand_made);
        DiagnosticCapture diag;
        Tolvar app(nullptr);
        start_up(app);
        // Storing a setting is the critical moment: a rewrite from an empty document would wipe
        // out the lines the user typed. The value has to hold in memory while the file stays the
        // same byte for byte.
        app.set_config("img_directory", "/srv/images");
        QCOMPARE(config_bytes(), hand_made);
        QCOMPARE(app.img_directory(), std::optional<QString>("/srv/images"));
        QVERIFY(diag.lines().join('\n').contains("config.ini"));
    }

    void missing_config_folder_keeps_the_value_in_memory() {
        Tolvar app(nullptr);
        start_up(app);
        // The capture starts after start-up, so the single line counted below comes from
        // set_config failing to store the value.
        DiagnosticCapture diag;
        app.set_config("qr_type", "name");
        QCOMPARE(app.qr_type(), QString("name"));
        QVERIFY(!QFile::exists(config_file()));
        QCOMPARE(diag.lines().size(), 1);
    }

    void get_lang_texts() {
        // start_up is left out on purpose here: with no events processed, the deferred settings
        // load cannot change the language between the checks.
        Tolvar app(nullptr);
        for (const QString& lang : language_names()) {
            app.set_lang(lang);
            // An empty key is answered with a null string, while an unknown key throws, as the
            // last check shows.
            QVERIFY(app.get_lang("").isNull());
            // The space at the end is part of the text, so trimming the table's entries would fail
            // here in every language.
            QVERIFY(app.get_lang("total_product").endsWith(' '));
        }
        app.set_lang(QString::fromUtf8("日本語"));
        QCOMPARE(app.get_lang("total_product"), QString("Total: "));
        // U+203C is the double exclamation mark and U+FF01 in the next check the full-width one.
        // They are given as code points because an ASCII "!" looks much alike and would be wrong.
        QVERIFY(app.get_lang("plc_ready").endsWith(QChar(0x203C)));
        QVERIFY(app.get_lang("plc_error").endsWith(QChar(0xFF01)));
        QCOMPARE(app.get_lang("save_checkpoint"), QString("Save Checkpoint"));
        app.set_lang("English");
        QCOMPARE(app.get_lang("button_text"), QString("Run PLC"));
        QVERIFY_THROWS_EXCEPTION(std::exception, app.get_lang("no_such_key"));
    }

    // Every key has a text in every language, in the composed form; a key or language the
    // table does not have is refused, never answered with a neighbour's text.
    void texts_are_complete_and_composed() {
        // The order is compared too, not only the names.
        QCOMPARE(language_names(), QStringList({"English", QString::fromUtf8("日本語"),
                                                QString::fromUtf8("Tiếng Việt")}));
        QCOMPARE(missing_texts(text_rows, text_languages), QStringList());
        const QStringList keys = text_keys();
        QCOMPARE(keys.size(), qsizetype(text_rows.size()));
        // A set drops repeats, so equal sizes mean that no key occurs twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()); // each key once
        for (const QString& lang : language_names()) {
            for (const QString& key : text_keys()) {
                const QString text = station_text(key, lang);
                // In form C a letter such as "ế" is one code point, not an "e" followed by
                // combining marks. Text pasted in the decomposed form looks the same but fails
                // here.
                QCOMPARE(text, text.normalized(QString::NormalizationForm_C));
            }
        }
        QCOMPARE(station_text("sw_on", QString::fromUtf8("Tiếng Việt")),
                 QString::fromUtf8("Bắt đầu chạy..."));
        QVERIFY_THROWS_EXCEPTION(UnknownText, station_text("no_such_key", "English"));
        QVERIFY_THROWS_EXCEPTION(UnknownText, station_text("sw_on", "Deutsch"));
        QVERIFY_THROWS_EXCEPTION(UnknownText, station_text("last_message", ""));
    }

    // A fourth language added as a column: the table passes the completeness check only once
    // every row has its text.
    void a_fourth_language_must_be_complete() {
        constexpr std::array<std::u8string_view, 4> four = {u8"English", u8"日本語",
                                                            u8"Tiếng Việt", u8"ไทย"};
        // The third row gives three texts for four places. That still compiles and leaves the last
        // place empty, so only missing_texts can notice the gap.
        std::array<TextRow<4>, 3> rows = {{
            {"search_program", {u8"Search program", u8"プログラムを検索", u8"Tìm chương trình",
                                u8"ค้นหาโปรแกรม"}},
            {"servo_on", {u8"Servo ON", u8"サーボON", u8"Bật servo", u8"เปิดเซอร์โว"}},
            {"last_message", {u8"Last message", u8"最新のメッセージ", u8"Thông báo gần nhất"}},
        }};
        // The report names the key and the language, one entry for each gap.
        QCOMPARE(missing_texts(rows, four),
                 QStringList{QString::fromUtf8("last_message: ไทย")});
        // Index 3 is the fourth column, in the same order as the language names above.
        rows[2].texts[3] = u8"ข้อความล่าสุด";
        QCOMPARE(missing_texts(rows, four), QStringList());
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
