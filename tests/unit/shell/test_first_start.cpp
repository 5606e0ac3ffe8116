// The first start for a user: the config folder made, a commented plc.ini template in it
// that reaches no PLC, and never a file replaced.
#include "shell/diagnostics.h"
#include "shell/first_start.h"
#include "shell/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;

namespace {

// An unopenable file and an empty one both give an empty array, so only a comparison with
// non-empty bytes also proves that the file is there.
QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// TOLVAR_SAMPLE_DIR has to be a string literal set by the build, since the compiler joins it to
// "/plc.ini".
QByteArray sample() {
    return bytes_of(QStringLiteral(TOLVAR_SAMPLE_DIR "/plc.ini"));
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT

private slots:
    void makes_the_folder_and_a_template() {
        QTemporaryDir dir;
        // None of the three levels exists yet, so the whole path has to be made, not just its last
        // folder.
        const QString config = dir.filePath("Brenvik/Tolvar/config");
        DiagnosticCapture diag;
        prepare_user_config(config);
        const QString plc_ini = QDir(config).filePath("plc.ini");
        QCOMPARE(bytes_of(plc_ini), plc_ini_template(sample()));
        QVERIFY(diag.contains("Made " + QDir::toNativeSeparators(plc_ini) +
                              " from the template: fill in its [plc] section"));
        // Nothing of it is in force: no [plc] section, so no PLC is reached.
        const auto read = IniDocument::parse(bytes_of(plc_ini));
        QVERIFY(read);
        QVERIFY(read->sections().empty());
        // Nothing left beside it.
        QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden), QStringList{"plc.ini"});
    }

    // Taking the comment signs off the key lines gives the sample's settings.
    void the_template_is_the_sample_commented_out() {
        const QByteArray text = plc_ini_template(sample());
        QByteArray uncommented;
        // "# [plc]" becomes "[plc]" and "# key = value" becomes "key = value". A comment in prose
        // keeps its sign, so the template's prose must not contain " = ", or it would turn into a
        // key line here.
        for (const QByteArray& line : text.split('\n'))
            uncommented +=
                (line.startsWith("# [") || (line.startsWith("# ") && line.contains(" = "))
                     ? line.mid(2)
                     : line) +
                '\n';
        const auto back = IniDocument::parse(uncommented);
        const auto original = IniDocument::parse(sample());
        QVERIFY(back && original);
        QCOMPARE(back->section("plc")->entries(), original->section("plc")->entries());
        // The count is checked apart from the comparison above, which would still pass if the
        // sample itself lost a key. A key added to the sample changes this sum of 34.
        QCOMPARE(original->section("plc")->entries().size(), std::size_t(2 + 5 + 27));
    }

    void never_replaces_a_file_data() {
        QTest::addColumn<QByteArray>("existing");
        QTest::newRow("the engineer's") << QByteArray("[plc]\nip_address = 10.0.0.7\n");
        QTest::newRow("one the station cannot read") << QByteArray("\xEF\xBB\xBF[plc]\n");
        // The file's existence decides, not its content: even an empty one is kept.
        QTest::newRow("an empty one") << QByteArray();
    }
    void never_replaces_a_file() {
        QFETCH(QByteArray, existing);
        QTemporaryDir dir;
        const QString config = dir.filePath("config");
        QVERIFY(QDir().mkpath(config));
        const QString plc_ini = QDir(config).filePath("plc.ini");
        QFile file(plc_ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(existing);
        file.close();
        DiagnosticCapture diag;
        prepare_user_config(config);
        QCOMPARE(bytes_of(plc_ini), existing);
        QVERIFY(diag.lines().isEmpty());
    }

    void a_folder_that_cannot_be_made_is_said() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("Tolvar"));
        // With a plain file named Tolvar in the way, making Tolvar/config fails whatever rights
        // the user running the test has.
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder would go
        blocker.close();
        DiagnosticCapture diag;
        prepare_user_config(dir.filePath("Tolvar/config"));
        // The whole list is compared, so a second line, say about the template that could not be
        // written either, would fail.
        QCOMPARE(diag.lines(), QStringList{"The config folder " + dir.filePath("Tolvar/config") +
                                           " could not be made"});
    }
};

QTEST_GUILESS_MAIN(TestFirstStart)
#include "test_first_start.moc"
