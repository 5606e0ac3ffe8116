// The crash path of StationApplication. A toolkit application exists once per process, so
// each crash runs in a child: this program started again with "--child KIND MESSAGE" in a
// folder of the test's own. The child queues a timer that throws (or raises a fatal signal,
// or has the view call an operation that fails), runs the event loop and prints what exec()
// returned and whether the application took the crash path. The parent checks the child's
// output and the error.log it left.
#include "shell/crash_report.h"
#include "shell/file_locations.h"
#include "app/station_application.h"
#include "app/station_window.h"
#include "app/tolvar.h"
#include "shell/view_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdio>
#include <stdexcept>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;

namespace {

// An operation of the view's that fails, as a lookup would.
class FailingOperation : public QObject {
    Q_OBJECT
public:
    explicit FailingOperation(QString message)
        : message_(std::move(message)) {}
    // Fails at the fifth call, once the view's handler has been run often enough for the
    // script engine to compile it to machine code.
    Q_INVOKABLE void run() {
        for_view([this] {
            if (++calls_ == 5)
                throw std::runtime_error(message_.toStdString());
        });
    }

private:
    QString message_;
    int calls_ = 0;
};

// The view calls the failing operation when a control of its window is clicked.
void call_from_the_view(QQmlEngine& engine, FailingOperation& operation) {
    engine.rootContext()->setContextProperty("operation", &operation);
    auto* component = new QQmlComponent(&engine, &engine);
    component->setData("import QtQuick\n"
                       "Window { width: 200; height: 200; visible: true\n"
                       "  MouseArea { anchors.fill: parent; onClicked: operation.run() } }",
                       QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component->create());
    if (!window) {
        std::printf("view not made: %s\n", qPrintable(component->errorString()));
        return;
    }
    QTimer::singleShot(100, window, [window] {
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 50));
    });
}

// Builds the station's window from layouts that do not exist, as main does.
void build_missing_layouts(StationApplication& application) {
    try {
        Tolvar app(nullptr);
        QQmlApplicationEngine engine;
        build(engine, app, QUrl("qrc:/no/such/Main.qml"));
        std::printf("the layouts were built\n");
    } catch (const std::exception& e) {
        application.take_crash_path(&e);
    }
}

// A layout whose loader cannot make its component (a required property left unset, as a
// development build may have it) ends the station through the crash path, with the reason.
void build_failing_loader(StationApplication& application) {
    QFile layout("failing.qml");
    layout.open(QIODevice::WriteOnly);
    layout.write("import QtQuick\nimport QtQuick.Window\nimport Tolvar\n"
                 "Window {\n"
                 "    component Needs: Item { required property int count }\n"
                 "    GuardedLoader { objectName: \"needs_layout\"; sourceComponent: Needs {} }\n"
                 "}\n");
    layout.close();
    Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    build(engine, app, QUrl::fromLocalFile(QFileInfo(layout).absoluteFilePath()));
    const int status = StationApplication::exec();
    std::printf("exec returned %d crashed %d\n", status, application.crashed() ? 1 : 0);
}

int child(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray kind = argv[2];
    const QString message = QString::fromUtf8(argv[3]);
    StationApplication application(argc, argv);
    if (kind == "signal" || kind == "view")
        install_fatal_signal_report(config_path("error.log"));
    if (kind == "long path")
        install_fatal_signal_report(message);
    if (kind == "loader") {
        build_failing_loader(application);
        return 0;
    }
    if (kind == "layouts") {
        build_missing_layouts(application);
        std::printf("exec returned 0 crashed %d\n", application.crashed() ? 1 : 0);
        return 0;
    }
    QQmlEngine engine;
    FailingOperation operation(message);
    if (kind == "view")
        call_from_the_view(engine, operation);
    QTimer::singleShot(0, &application, [kind, message] {
        if (kind == "view")
            return;
        if (kind == "signal" || kind == "long path")
            std::raise(SIGSEGV);
        if (kind == "std")
            throw std::runtime_error(message.toStdString());
        throw 42;
    });
    // A crash path that fails to end the loop must not hang the test.
    QTimer::singleShot(30000, &application, [] {
        std::printf("loop not ended by the crash\n");
        QCoreApplication::exit(3);
    });
    const int status = StationApplication::exec();
    std::printf("exec returned %d crashed %d\n", status, application.crashed() ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

int passed = 0;
int failed = 0;

// Counts one check; `detail` is printed only when it fails.
void check(bool ok, const QString& what, const QString& detail = QString()) {
    if (ok) {
        ++passed;
        std::printf("PASS   : %s\n", qPrintable(what));
    } else {
        ++failed;
        std::printf("FAIL!  : %s\n%s\n", qPrintable(what), qPrintable(detail));
    }
    std::fflush(stdout);
}

struct Run {
    int exit_code = -1;
    QString output;
};

// Runs a child in `folder` with HOME `home`.
Run run_child(const QString& folder, const QString& home, const QString& kind,
              const QString& message) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({"--child", kind, message});
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.remove("XDG_CONFIG_HOME");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    Run run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        run.output = "the child did not run to its end";
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

QString read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// One crash of `kind` with `message`; checks the child's end and returns the error.log text.
QString crash(const QString& label, const QString& folder, const QString& home, const QString& log,
              const QString& kind, const QString& message) {
    const Run run = run_child(folder, home, kind, message);
    check(run.exit_code == 0,
          label + ": the child ended with status 0 (got " + QString::number(run.exit_code) + ")",
          run.output);
    check(run.output.contains("exec returned 0 crashed 1\n"),
          label + ": exec() returned 0 and crashed() is true", run.output);
    check(run.output.contains("Traceback"), label + ": the report went to the diagnostic output");
    QString text = read(log);
    check(!text.isEmpty(), label + ": " + log + " was written");
    return text;
}

// A symbolic link in error.log's place is not written through, by either report; a path
// longer than the fatal signal's buffer is not cut to another file's name.
void links_and_long_paths(const QString& layout, const QString& home, const QString& log,
                          const QString& long_root) {
    const QString target = layout + "/elsewhere.txt";
    QFile kept(target);
    kept.open(QIODevice::WriteOnly);
    kept.write("kept\n");
    kept.close();
    QFile::remove(log);
    check(QFile::link(target, log), "error.log is a symbolic link");
    for (const QString kind : {"std", "signal"}) {
        const Run run = run_child(layout, home, kind, "boom through a link");
        check(run.output.contains("Traceback"), kind + " through a link: the report went out",
              run.output);
        check(read(target) == "kept\n", kind + " through a link: the link's target is kept",
              read(target));
        check(QFileInfo(log).isSymLink(), kind + " through a link: the link is left as it is");
    }
    QFile::remove(log);

    // Folders of 200 characters down to about 4000, then a name past the buffer's end: the
    // path cut at the buffer would name a file in the last folder.
    QString folder = long_root;
    while (folder.size() < 3900)
        folder += '/' + QString(200, 'd');
    QDir().mkpath(folder);
    const QString path = folder + '/' + QString(250, 'e') + "/error.log";
    const Run run = run_child(layout, home, "long path", path);
    check(run.exit_code == -1, "long path: the child ended by its signal", run.output);
    check(run.output.contains("too long"), "long path: the refusal is said", run.output);
    check(run.output.contains("Traceback"), "long path: the report went to the output");
    check(QDir(folder).isEmpty(), "long path: no file was made under a cut name",
          QDir(folder).entryList(QDir::Files).join(' '));
}

int parent() {
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::printf("no temporary folder\n0 passed, 1 failed\n");
        return 1;
    }
    const QString home = temp.filePath("home");
    const QString layout = temp.filePath("layout");
    const QString installed = temp.filePath("installed");
    QDir().mkpath(home);
    QDir().mkpath(layout + "/_internal");
    QDir().mkpath(installed);
    const QString dev_log = layout + "/_internal/error.log";
    const QString user_log = home + "/.config/Brenvik/Tolvar/error.log";

    // Development layout: the report goes to _internal/error.log.
    QString text = crash("first crash", layout, home, dev_log, "std", "boom from a timer");
    check(text.startsWith("boom from a timer: \n"),
          "error.log starts with the message, \": \" and a line break", text);
    check(text.contains("Traceback"), "error.log holds the chain of calls");
    check(text.contains("runtime_error"), "error.log names the kind of the failure");
    check(!QFile::exists(user_log),
          "the per-user folder holds no error.log in a development layout");

    // A second crash replaces the report.
    text = crash("second crash", layout, home, dev_log, "std", "second boom");
    check(text.startsWith("second boom: \n"), "the second report is at the start", text);
    check(!text.contains("boom from a timer"), "the first report is gone: the file was replaced",
          text);
    check(text.count("Traceback") == 1, "one report in the file");

    // A failure that is no std::exception takes the same path.
    text = crash("unknown failure", layout, home, dev_log, "other", "");
    check(!text.contains("second boom"), "the unknown failure replaced the previous report");
    check(text.contains("Traceback"), "the unknown failure's report holds the chain of calls",
          text);

    // Installed build: no _internal folder, the report goes to the per-user folder.
    text = crash("installed build", installed, home, user_log, "std", "boom in an installed build");
    check(text.startsWith("boom in an installed build: \n"),
          "per-user error.log starts with the message", text);
    check(!QFile::exists(installed + "/_internal/error.log"), "no resource folder was made");

    // A failure in an operation that the view calls does not unwind into the view: it takes
    // the crash path, and its cause stays in the report.
    text = crash("failure under the view", layout, home, dev_log, "view", "lookup failed");
    check(text.startsWith("lookup failed: \n"), "error.log starts with the view's failure", text);
    check(!text.contains("Fatal signal"), "no fatal signal followed", text);

    // Layouts that cannot be loaded end the station through the crash path too.
    text = crash("missing layouts", layout, home, dev_log, "layouts", "");
    check(text.startsWith("The screens' layouts could not be loaded"),
          "error.log says the layouts could not be loaded", text);
    check(text.contains("no/such/Main.qml"), "error.log names the layouts", text);

    // So does a screen, dialog or overlay whose layout cannot be made later.
    text = crash("a layout that cannot be made", layout, home, dev_log, "loader", "");
    check(text.startsWith("The layout needs_layout could not be made: "),
          "error.log names the layout", text);
    check(text.contains("Required property count was not initialized"),
          "error.log gives the toolkit's reason", text);

    // A fatal signal leaves a report of the same kind, then ends the process as the signal does.
    const Run signalled = run_child(layout, home, "signal", "");
    check(signalled.exit_code == -1, "the signalled child ended by its signal", signalled.output);
    text = read(dev_log);
    check(text.startsWith("Fatal signal: "), "error.log starts with the fatal signal", text);
    check(text.contains(": \nTraceback"), "the signal's report holds the chain of calls", text);

    links_and_long_paths(layout, home, dev_log, temp.filePath("long"));

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication application(argc, argv);
    return parent();
}

#include "test_crash.moc"
