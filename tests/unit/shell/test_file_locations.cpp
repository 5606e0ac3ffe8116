// Where the station's files live, in a development layout and in an installed build.
#include "shell/diagnostics.h"
#include "shell/file_locations.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvar;

// Compares the paths the station hands out with two temporary folders, one used as HOME and one as
// the working folder. Both folders outlive a single test, so init() clears what the last one left
// in them and detects the layout again. A test that wants the development layout makes _internal
// in the working folder and then detects again, in that order.
class TestFileLocations : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QTemporaryDir work_;
    QString per_user() const { return home_.path() + "/.config/Brenvik/Tolvar"; }

private slots:
    void init() {
        qputenv("HOME", home_.path().toUtf8());
        QDir(home_.path() + "/.config").removeRecursively();
        QDir(work_.path()).removeRecursively();
        QDir().mkpath(work_.path());
        // Needed each time although the path stays the same: the removal above can take away the
        // folder the process stands in, and a new one of that name is a different folder.
        QDir::setCurrent(work_.path());
        set_bundle_folder("/opt/tolvar/bin");
        redetect_layout();
    }

    void per_user_folder_is_created_on_request_but_not_config() {
        QVERIFY(!QDir(per_user()).exists());
        QCOMPARE(get_app_data_path("config/config.ini"), per_user() + "/config/config.ini");
        QVERIFY(QDir(per_user()).exists());
        QVERIFY(!QDir(per_user() + "/config").exists());
    }

    void installed_build() {
        QVERIFY(!is_development_layout());
        QCOMPARE(resource_path("static/noto.ttf"), QString("/opt/tolvar/bin/static/noto.ttf"));
        DiagnosticCapture diag;
        QCOMPARE(config_path("config/plc.ini"), per_user() + "/config/plc.ini");
        QVERIFY(diag.lines().isEmpty());
    }

    void development_layout_reports_the_per_user_path() {
        QDir().mkpath(work_.path() + "/_internal");
        redetect_layout();
        QVERIFY(is_development_layout());
        const QString resources = QDir(work_.path()).absoluteFilePath("_internal");
        QCOMPARE(resource_path("static/icon.ico"), resources + "/static/icon.ico");
        // Made after resource_path(), so the lines compared below come from config_path() alone.
        DiagnosticCapture diag;
        QCOMPARE(config_path("config/config.ini"), resources + "/config/config.ini");
        QCOMPARE(diag.lines(),
                 QStringList{QDir::toNativeSeparators(per_user() + "/config/config.ini")});
        QVERIFY(QDir(per_user()).exists());
    }
};

QTEST_GUILESS_MAIN(TestFileLocations)
#include "test_file_locations.moc"
