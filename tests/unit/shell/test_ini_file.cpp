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

// Guards the set below, because fsync can be called from any thread.
std::mutex synced_mutex;
// Keyed by device and inode: fsync gets a descriptor while the tests ask by path, and both lead to
// the same pair. Entries stay for the whole run of the program.
std::set<std::pair<dev_t, ino_t>> synced; // what this program passed to fsync(2)

std::pair<dev_t, ino_t> identity(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

// A path that cannot be looked up counts as not synced, so a wrong path in a test shows up as a
// failed positive check.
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
    // Being defined in the program with C linkage, this function also takes the calls that
    // dynamically linked libraries make to fsync.
    struct stat info {};
    // The note is made before the kernel is asked, so the set tells what was requested, not what
    // succeeded. A bad descriptor is not noted but still goes on to the kernel, which gives the
    // caller its error.
    if (::fstat(fd, &info) == 0) {
        std::lock_guard lock(synced_mutex);
        synced.insert(identity(info));
    }
    // The raw system call is needed: calling fsync by name here would call this function again
    // without end.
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
        // The indent does not stop the line from being a key line, and the spaces on both sides of
        // key and value are dropped.
        QTest::newRow("spaces around")
            << QByteArray("[Settings]\n  \tlanguage   =   English  \n").mid(0) << "language"
            << "English";
        // An empty value is still a value: the lookup has to give an empty string, not the empty
        // optional.
        QTest::newRow("empty value")
            << QByteArray("[Settings]\nimg_directory =\n") << "img_directory"
            << "";
        // The first separator ends the key. Splitting at the colon instead would give the key
        // "img_directory = C".
        QTest::newRow("colon inside value after =")
            << QByteArray("[Settings]\nimg_directory = C:\\images\\line 3\n") << "img_directory"
            << "C:\\images\\line 3";
        QTest::newRow("comments and blanks")
            << QByteArray("# hand-edited\n\n[Settings]\n; note\nlanguage = 日本語\n\n")
            << "language" << QString::fromUtf8("日本語");
        // The CR before a line feed belongs to the line end and must not stay on the value. A CR
        // elsewhere is refused, as rows further down show.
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
        QCOMPARE(section->value(key), std::optional<QString>(expected));
    }

    // Some INI dialects would join the indented line to the value above it. Here the whole text is
    // refused, so no shortened or joined value is ever handed out.
    void continued_values_are_refused() {
        QVERIFY(!IniDocument::parse("[Settings]\nqr_type = name\n  more\n"));
    }

    // Section names are matched with their case, unlike keys: the text parses, but [settings] is
    // not found as "Settings".
    void section_name_is_exact() {
        auto doc = IniDocument::parse("[settings]\nqr_type = name\n");
        QVERIFY(doc);
        QVERIFY(!doc->section("Settings"));
    }

    // Each refusal says where and what in plain words, and what to do.
    void refuses_unparseable_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("says");
        auto row = [](const char* name, const QByteArray& text, const char* says) {
            QTest::newRow(name) << text << QString::fromUtf8(says);
        };
        row("key outside section", "qr_type = name\n[Settings]\n",
            "line 1: key outside any section: \"qr_type = name\" comes before");
        row("key twice", "[Settings]\nqr_type = a\n\nQR_TYPE = b\n",
            "line 4: key 'qr_type' appears twice in [Settings] (first on line 2); keep one");
        row("section twice", "[Settings]\n[Settings]\n",
            "line 2: section [Settings] appears twice (first on line 1)");
        row("not a key line", "[Settings]\njust words\n",
            "line 2: not a key line: \"just words\" is neither");
        row("empty key", "[Settings]\n= value\n", "line 2: not a key line");
        row("bad header", "[Settings\n", "line 1: the section header \"[Settings\" has no closing");
        row("byte-order mark", "\xEF\xBB\xBF[Settings]\n",
            "line 1: the file starts with a byte order mark (as Notepad saves UTF-8); save it as "
            "UTF-8 without a byte order mark");
        row("not UTF-8", "[Settings]\nlanguage = \xFF\xFE\n", "line 2: byte 0xFF is not UTF-8");
        // 0xE4 would open a three-byte UTF-8 sequence, but the "r" after it is no continuation
        // byte.
        row("Windows-1252 on line 3", "[Settings]\n\nimg_directory = C:\\Bilder\\M\xE4rz\n",
            "line 3: byte 0xE4 is not UTF-8 (the file is in another encoding, such as Shift JIS "
            "or Windows-1252); save it as UTF-8");
        // 0x93 is a continuation byte with no lead byte before it.
        row("Shift JIS", "[Settings]\nlanguage = \x93\xfa\x96\x7b\x8c\xea\n",
            "line 2: byte 0x93 is not UTF-8");
        // 0xE6 announces three bytes and the text ends after two. The message names the byte that
        // opens the broken sequence, not the place where the text stops.
        row("UTF-8 cut short at the end", "[Settings]\nlanguage = \xE6\x97", "line 2: byte 0xE6");
        // These two bytes would decode to "/", which UTF-8 allows only as the single byte 0x2F.
        row("overlong slash", "[Settings]\nimg_directory = \xC0\xAF\n", "line 2: byte 0xC0");
        // The bytes would decode to U+D800, half of a UTF-16 pair and no character by itself.
        row("surrogate", "[Settings]\nlanguage = \xED\xA0\x80\n", "line 2: byte 0xED");
        row("CR inside a value", "[Settings]\nlanguage = Eng\rlish\r\n",
            "line 2: control character");
        // The length is given because the array would otherwise end at the NUL: 11 bytes for the
        // header line, 11 for "language = " and 9 for the rest make 31. Changing the text means
        // counting again.
        row("NUL inside a value", QByteArray("[Settings]\nlanguage = Eng\0lish\n", 31),
            "line 2: control character");
        row("NUL ending a value", QByteArray("[Settings]\nlanguage = English\0\n", 31),
            "line 2: control character");
        // A tab is accepted in the indent before a key, but not within a value.
        row("tab inside a value", "[Settings]\nlanguage = Eng\tlish\n",
            "line 2: control character");
        row("escape inside a key", "[Settings]\nlang\x1buage = English\n",
            "line 2: control character");
        row("control in a section name", "[Sett\x01ings]\n", "line 1: control character");
        row("CR in a section name", "[Sett\rings]\n", "line 1: control character");
    }
    void refuses_unparseable() {
        QFETCH(QByteArray, text);
        QFETCH(QString, says);
        QString error;
        QVERIFY(!IniDocument::parse(text, &error));
        // Only the beginning is compared, so a row fixes the line number and the reason while the
        // advice after them may be reworded.
        QVERIFY2(error.startsWith(says), qPrintable(error));
    }

    // Every character UTF-8 can carry is read, the four-byte ones included.
    void reads_all_of_utf8() {
        // The last character lies beyond U+FFFF: four bytes in UTF-8 and a surrogate pair in the
        // QString.
        const QString value = QString::fromUtf8("日本語 Tiếng Việt 🏭");
        const auto doc = IniDocument::parse("[Settings]\nlanguage = " + value.toUtf8() + "\n");
        QVERIFY(doc);
        QCOMPARE(doc->section("Settings")->value("language"), std::optional<QString>(value));
    }

    void writes_sections_keys_in_order_lower_case() {
        auto doc = IniDocument::parse("[Other]\nA = 1\n# gone\n[Settings]\nLanguage = English\n");
        QVERIFY(doc);
        doc->ensure_section("Settings").set("QR_TYPE", "name");
        // This finds the "Language" read from the file and changes it in place. That is why
        // language comes before qr_type in the output although qr_type was set first.
        doc->ensure_section("Settings").set("language", QString::fromUtf8("Tiếng Việt"));
        // Comments do not survive a rewrite: "# gone" is missing here. Each section ends with a
        // blank line, the last one too.
        QCOMPARE(doc->serialize(),
                 QString::fromUtf8(
                     "[Other]\na = 1\n\n[Settings]\nlanguage = Tiếng Việt\nqr_type = name\n\n")
                     .toUtf8());
        auto again = IniDocument::parse(doc->serialize());
        QVERIFY(again);
        QCOMPARE(again->section("Settings")->value("language"),
                 std::optional<QString>(QString::fromUtf8("Tiếng Việt")));
    }

    // The writer has no quoting to fall back on, so a value counts as storable only if the reader
    // would give back the same characters.
    void values_that_would_not_read_back_are_refused_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("round_trips");
        QTest::newRow("path") << "C:\\Users\\op\\images" << true;
        QTest::newRow("inner spaces") << "/srv/setup images/line 3" << true;
        // Written out, "b" would stand on a line of its own, which the reader refuses as no key
        // line.
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("carriage return") << "a\rb" << false;
        QTest::newRow("tab") << "a\tb" << false;
        // Built from a QChar because a plain literal would end at the NUL.
        QTest::newRow("NUL") << QString(QChar(0)) + "a" << false;
        QTest::newRow("non-ASCII") << QString::fromUtf8("画像 Tiếng") << true;
        // The reader drops spaces around a value, so this would come back one character shorter.
        QTest::newRow("trailing space") << "/srv/images " << false;
    }
    void values_that_would_not_read_back_are_refused() {
        QFETCH(QString, value);
        QFETCH(bool, round_trips);
        QCOMPARE(ini_value_round_trips(value), round_trips);
    }

    // A missing file is no error and gives an empty document. A file that cannot be parsed gives
    // no document at all, so a caller can tell the two apart and check before using it.
    void missing_file_reads_empty_unreadable_file_fails() {
        QTemporaryDir dir;
        auto missing = read_ini_file(dir.filePath("none.ini"));
        QVERIFY(missing.document);
        QVERIFY(missing.document->sections().empty());

        QFile bad(dir.filePath("bad.ini"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // This has the form of a key line; what breaks it is that no section header stands before
        // it.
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
        // Checked before the write too, so that the later positive answer can only come from
        // write_ini_file.
        QVERIFY(!was_synced(dir.filePath("config")));
        IniDocument doc;
        doc.ensure_section("Settings").set("qr_type", "program");
        QString error;
        QVERIFY2(write_ini_file(dir.filePath("config/config.ini"), doc, &error), qPrintable(error));
        QVERIFY(was_synced(dir.filePath("config")));
        // The rename changes entries in the config folder alone, so the folder above it needs no
        // sync.
        QVERIFY(!was_synced(dir.path()));
    }

    void write_failure_leaves_no_partial_file() {
        QTemporaryDir dir;
        IniDocument doc;
        doc.ensure_section("Settings").set("qr_type", "program");
        QString error;
        // The writer does not make the missing folder: it returns false and fills in the error.
        QVERIFY(!write_ini_file(dir.filePath("missing/config.ini"), doc, &error));
        QVERIFY(!error.isEmpty());
        // The same document is written again, to a folder that exists: the failed attempt has left
        // it whole.
        QVERIFY(write_ini_file(dir.filePath("config.ini"), doc, &error));
        QCOMPARE(read_ini_file(dir.filePath("config.ini"))
                     .document->section("Settings")
                     ->value("qr_type"),
                 std::optional<QString>("program"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
