// The INI form of config.ini and plc.ini: what is read, what is refused, what is written.
#include "shell/ini_file.h"

#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tolvar;

namespace {

// Feeds raw bytes to the INI parser and checks the values, the refusals and the text written back.
// A test with a _data partner runs once per row of that table. For the durability test the program
// defines its own fsync(), which notes the device and inode of what it is given in a shared set,
// and was_synced() looks a path up there. The mutex guards that set, since fsync() may be called
// from more than one thread.
std::mutex synced_mutex;
std::set<std::pair<dev_t, ino_t>> synced; // what this program passed to fsync(2)

std::pair<dev_t, ino_t> identity(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

bool was_synced(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    std::lock_guard lock(synced_mutex);
    return synced.count(identity(info)) > 0;
}

} // namespace

// The program's own fsync(2) notes what it syncs, then asks the kernel as libc would.
extern "C" int fsync(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        // The lock ends with this block, so it is not held while the kernel syncs. The file is
        // noted before the kernel answers, so a sync that fails is noted too.
        std::lock_guard lock(synced_mutex);
        synced.insert(identity(info));
    }
    return int(::syscall(SYS_fsync, fd));
}

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void reads_accepted_forms_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("equals") << QByteArray("[Settings]\nqr_type = name\n") << "qr_type"
                                << "name";
        QTest::newRow("colon") << QByteArray("[Settings]\nqr_type: name\n") << "qr_type"
                               << "name";
        QTest::newRow("no spaces") << QByteArray("[Settings]\nqr_type=name\n") << "qr_type"
                                   << "name";
        QTest::newRow("key in capitals") << QByteArray("[Settings]\nQR_TYPE = name\n") << "qr_type"
                                         << "name";
        // Spaces and tabs are cut from both ends of the key and of the value, which is why a value
        // ending in a space cannot survive being stored (the "trailing space" row further down).
        QTest::newRow("spaces around")
            << QByteArray("[Settings]\n  \tlanguage   =   English  \n").mid(0) << "language"
            << "English";
        QTest::newRow("empty value")
            << QByteArray("[Settings]\nimg_directory =\n") << "img_directory"
            << "";
        // The first delimiter splits the line: with = found first, the colon after C belongs to
        // the value.
        QTest::newRow("colon inside value after =")
            << QByteArray("[Settings]\nimg_directory = C:\\images\\line 3\n") << "img_directory"
            << "C:\\images\\line 3";
        QTest::newRow("comments and blanks")
            << QByteArray("# hand-edited\n\n[Settings]\n; note\nlanguage = 日本語\n\n")
            << "language" << QString::fromUtf8("日本語");
        QTest::newRow("CRLF") << QByteArray("[Settings]\r\nlanguage = English\r\n") << "language"
                              << "English";
    }
    void reads_accepted_forms() {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QString error;
        auto doc = IniDocument::parse(text, &error);
        QVERIFY2(doc, qPrintable(error));
        const IniSection* section = doc->section("Settings");
        QVERIFY(section);
        // An optional is expected, so an empty value and a missing key differ: img_directory with
        // nothing after the = must give an empty string, not an empty optional.
        QCOMPARE(section->value(key), std::optional<QString>(expected));
    }

    void continued_values_are_refused() {
        QVERIFY(!IniDocument::parse("[Settings]\nqr_type = name\n  more\n"));
    }

    void section_name_is_exact() {
        auto doc = IniDocument::parse("[settings]\nqr_type = name\n");
        QVERIFY(doc);
        // Unlike keys, section names keep their case: [settings] parses but is not found as
        // Settings.
        QVERIFY(!doc->section("Settings"));
    }

    void refuses_unparseable_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("key outside section") << QByteArray("qr_type = name\n[Settings]\n");
        // Keys are compared in lower case, so these two lines give the same key twice.
        QTest::newRow("key twice") << QByteArray("[Settings]\nqr_type = a\nQR_TYPE = b\n");
        QTest::newRow("section twice") << QByteArray("[Settings]\n[Settings]\n");
        QTest::newRow("not a key line") << QByteArray("[Settings]\njust words\n");
        QTest::newRow("empty key") << QByteArray("[Settings]\n= value\n");
        QTest::newRow("bad header") << QByteArray("[Settings\n");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Settings]\n");
        QTest::newRow("not UTF-8") << QByteArray("[Settings]\nlanguage = \xFF\xFE\n");
        // A carriage return is accepted as part of a CRLF line end and not inside a value: the
        // last one here is fine, the one after Eng is refused.
        QTest::newRow("CR inside a value") << QByteArray("[Settings]\nlanguage = Eng\rlish\r\n");
        // The length is given because a QByteArray made from a plain literal stops at the first
        // NUL. It counts 11 bytes for the header line, 11 up to the value, 3 for Eng, 1 for the
        // NUL, 4 for lish and 1 for the line break, 31 in all. If the text changes, the number has
        // to follow.
        QTest::newRow("NUL inside a value") << QByteArray("[Settings]\nlanguage = Eng\0lish\n", 31);
        QTest::newRow("NUL ending a value") << QByteArray("[Settings]\nlanguage = English\0\n", 31);
        QTest::newRow("tab inside a value") << QByteArray("[Settings]\nlanguage = Eng\tlish\n");
        // The character after a hex escape must not be a hex digit, or it would be read as part of
        // the escape: here a u follows, in the next row an i.
        QTest::newRow("escape inside a key") << QByteArray("[Settings]\nlang\x1buage = English\n");
        QTest::newRow("control in a section name") << QByteArray("[Sett\x01ings]\n");
        QTest::newRow("CR in a section name") << QByteArray("[Sett\rings]\n");
    }
    void refuses_unparseable() {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!IniDocument::parse(text, &error));
        QVERIFY(!error.isEmpty());
    }

    void writes_sections_keys_in_order_lower_case() {
        auto doc = IniDocument::parse("[Other]\nA = 1\n# gone\n[Settings]\nLanguage = English\n");
        QVERIFY(doc);
        // QR_TYPE is set before language but written after it: language is already in the section
        // and keeps its place, while the new key goes to the end. The comment line is not kept,
        // and A comes out as a.
        doc->ensure_section("Settings").set("QR_TYPE", "name");
        doc->ensure_section("Settings").set("language", QString::fromUtf8("Tiếng Việt"));
        QCOMPARE(doc->serialize(),
                 QString::fromUtf8(
                     "[Other]\na = 1\n\n[Settings]\nlanguage = Tiếng Việt\nqr_type = name\n\n")
                     .toUtf8());
        auto again = IniDocument::parse(doc->serialize());
        QVERIFY(again);
        QCOMPARE(again->section("Settings")->value("language"),
                 std::optional<QString>(QString::fromUtf8("Tiếng Việt")));
    }

    void values_that_would_not_read_back_are_refused_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("round_trips");
        QTest::newRow("path") << "C:\\Users\\op\\images" << true;
        QTest::newRow("inner spaces") << "/srv/setup images/line 3" << true;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("carriage return") << "a\rb" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("NUL") << QString(QChar(0)) + "a" << false;
        QTest::newRow("non-ASCII") << QString::fromUtf8("画像 Tiếng") << true;
        QTest::newRow("trailing space") << "/srv/images " << false;
    }
    void values_that_would_not_read_back_are_refused() {
        QFETCH(QString, value);
        QFETCH(bool, round_trips);
        QCOMPARE(ini_value_round_trips(value), round_trips);
    }

    void missing_file_reads_empty_unreadable_file_fails() {
        QTemporaryDir dir;
        // A missing file gives a document with no sections, one that does not parse gives no
        // document at all, so a caller can tell a fresh start from a file it must not replace.
        auto missing = read_ini_file(dir.filePath("none.ini"));
        QVERIFY(missing.document);
        QVERIFY(missing.document->sections().empty());

        QFile bad(dir.filePath("bad.ini"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no section = here\n");
        bad.close();
        auto broken = read_ini_file(bad.fileName());
        QVERIFY(!broken.document);
        QVERIFY(broken.error.contains("bad.ini"));
    }

    // The rename that replaces the file is made durable: its folder is synced.
    void replacement_syncs_the_folder() {
        QTemporaryDir dir;
        QDir().mkdir(dir.filePath("config"));
        // Shows that the later hit comes from the write: entries stay in the set for the whole
        // run, and the system may give a new folder an inode number used before.
        QVERIFY(!was_synced(dir.filePath("config")));
        IniDocument doc;
        doc.ensure_section("Settings").set("qr_type", "program");
        QString error;
        QVERIFY2(write_ini_file(dir.filePath("config/config.ini"), doc, &error), qPrintable(error));
        QVERIFY(was_synced(dir.filePath("config")));
        // The sync is for the folder that holds the renamed file, not for the one above it.
        QVERIFY(!was_synced(dir.path()));
    }

    void write_failure_leaves_no_partial_file() {
        QTemporaryDir dir;
        IniDocument doc;
        doc.ensure_section("Settings").set("qr_type", "program");
        QString error;
        QVERIFY(!write_ini_file(dir.filePath("missing/config.ini"), doc, &error));
        QVERIFY(!error.isEmpty());
        // The same document is written again, so a failed write must leave it usable.
        QVERIFY(write_ini_file(dir.filePath("config.ini"), doc, &error));
        QCOMPARE(read_ini_file(dir.filePath("config.ini"))
                     .document->section("Settings")
                     ->value("qr_type"),
                 std::optional<QString>("program"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
