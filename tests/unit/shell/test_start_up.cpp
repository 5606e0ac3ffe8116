// The start-up timeline of the application object, the screen switch and the log file.
#include "screens/image_loader/image_loader_screen.h"
#include "screens/products/product_screen.h"
#include "screens/select_category/select_category_screen.h"
#include "shell/log_setup.h"
#include "app/tolvar.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tolvar;

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void screens_come_after_a_fifth_of_a_second() {
        Tolvar app(nullptr);
        QVERIFY(!app.products());
        app.on_start();
        // 120 ms stays well below the fifth of a second. qWait keeps processing events, so a timer
        // set too short would fire during the wait and fail the next check.
        QTest::qWait(120);
        QVERIFY(!app.screens_ready());
        // This polls and goes on as soon as the screens are ready. The limit of one second leaves
        // room for a slow machine without slowing down a fast one.
        QTRY_VERIFY_WITH_TIMEOUT(app.screens_ready(), 1000);
        QCOMPARE(app.current_screen(), QString("image_loader"));
        QCOMPARE(app.select_category()->name(), QString("select_category"));
        QCOMPARE(app.products_screen()->name(), QString("products"));
    }

    void every_switch_goes_through_go_to() {
        Tolvar app(nullptr);
        // Makes the screens directly, without on_start and its delay.
        app.generate_screen();
        app.go_to("products", "left");
        QCOMPARE(app.current_screen(), QString("products"));
        QCOMPARE(app.previous_screen(), QString("image_loader"));
        app.set_current_line("BL600");
        // The product screen is already showing, yet going to it must count as entering it: only
        // then does it take up the line set just before.
        app.go_to("products", "right");
        QCOMPARE(app.products_screen()->line(), QString("BL600")); // entered again
        app.image_loader()->set_image_name("");
        app.set_current_program(QString("57"));
        // Without arguments the switch leads to the image loader. Its name was emptied above, so
        // the "57" found there must come from the current program.
        app.go_to();
        QCOMPARE(app.current_screen(), QString("image_loader"));
        QCOMPARE(app.image_loader()->image_name(), QString("57"));
    }

    void log_lines_from_info_up() {
        QTemporaryDir dir;
        const QString path = dir.filePath("debug.log");
        install_log_handler(path);
        qDebug("not logged");
        qInfo("started");
        qWarning("careful");
        qCritical("broken");
        // Null brings back Qt's default handler. Otherwise later messages would still go to a log
        // in a folder that is deleted with this test.
        qInstallMessageHandler(nullptr);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // Four messages were sent and three arrive: debug lies below the threshold.
        QCOMPARE(lines.size(), 3);
        // A comma stands before the milliseconds, and qCritical is logged under the name ERROR.
        const QRegularExpression form(
            R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - (INFO|WARNING|ERROR) - (started|careful|broken)$)");
        for (const QString& line : lines)
            QVERIFY2(form.match(line).hasMatch(), qPrintable(line));
        QVERIFY(lines[0].endsWith(" - INFO - started"));
        QVERIFY(lines[2].endsWith(" - ERROR - broken"));
    }

    // What stands where the log should be is left as it is, and the station logs nothing.
    void log_refuses_what_is_no_file_of_its_own_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link";
        // Opening this link for writing would create its target, so the test ends by checking that
        // made.txt does not exist.
        QTest::newRow("link to nowhere") << "dangling";
        // Nothing reads from this pipe, so an ordinary blocking open for writing would hang the
        // test.
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("in a missing folder") << "missing";
    }
    void log_refuses_what_is_no_file_of_its_own() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // The target for the "link" row. Its content is checked in every row.
        const QString other = dir.filePath("other.txt");
        QFile existing(other);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept\n");
        existing.close();
        QString path = dir.filePath("debug.log");
        if (kind == "link")
            QVERIFY(QFile::link(other, path));
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("made.txt"), path));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            path = dir.filePath("none/debug.log");
        QVERIFY(!install_log_handler(path));
        // Sent after the refusal, to show that no message reaches the file behind the link.
        qInfo("not logged anywhere");
        qInstallMessageHandler(nullptr);
        QFile check(other);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("kept\n"));
        QVERIFY(!QFile::exists(dir.filePath("made.txt")));
    }
};

QTEST_MAIN(TestStartUp)
#include "test_start_up.moc"
