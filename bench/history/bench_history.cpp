// The run history at a busy station:
//
//   (a) recording: the UI thread's part of the poll that ends a run (the status words
//       turned into the finished run, the catalogue of 100,000 products handed to the
//       writer), 2,000 runs while the writer thread stores them, each committed to the
//       disk; goal: under 1 ms;
//   (b) opening the history view over a database of 100,000 runs, a tenth of them today:
//       from the title bar's request until the first frame with the view is drawn,
//       through the real layouts in an offscreen window of 1024 x 640; goal: under 100 ms;
//   (c) the export of those 100,000 runs as CSV and as a workbook: time, and the peak of
//       resident memory it adds (rows are written as they are read);
//   (d) a run waiting in the spool file (appended and synced), and 1,000 waiting runs
//       stored in one transaction once the database takes them again.
//
// A development layout of its own in a temporary folder (its own HOME too).
#include "app/station_window.h"
#include "app/tolvar.h"
#include "common/bench_support.h"
#include "history/history_export.h"
#include "history/history_spool.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "screens/image_loader/history_room.h"
#include "screens/image_loader/image_loader_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;
using namespace tolvar::bench;

namespace {

ProductList catalogue() {
    ProductList records;
    records.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        records.append({QStringLiteral("P%1").arg(i % 10), QString::number(100000 + i),
                        QStringLiteral("Bracket %1").arg(i)});
    return records;
}

// The status words of a poll of program 100512, five checkpoints passed.
StatusSnapshot words(bool running, int ok, int ng) {
    StatusSnapshot s;
    s.program = 100512;
    s.running = running ? 1 : 2;
    s.ok = ok;
    s.ng = ng;
    s.total = 5;
    for (int i = 0; i < 5; ++i)
        s.p[i] = 1;
    return s;
}

// The process's peak of resident memory (kiB), after it is set back to the present.
qint64 status_kib(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}
qint64 peak_kib() {
    return status_kib("VmHWM:");
}
qint64 reset_peak_kib() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return status_kib("VmRSS:");
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// 100,000 runs over the last 100 days, the latest tenth today, in one transaction.
void fill_database(const QString& path) {
    {
        HistoryStore store;
        if (!store.open(path))
            fail(store.error());
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
    db.setDatabaseName(path);
    if (!db.open())
        fail("cannot open the database to fill it");
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO runs (program, product_name, line, started_at, ended_at, duration_ms,"
              " result, checkpoints) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const qint64 today = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
    for (int i = 0; i < 100000; ++i) {
        const qint64 start = i >= 90000 ? today + qint64(i - 90000) * 8000
                                        : today - qint64(90000 - i) * 86400000LL / 900;
        q.addBindValue(100000 + i % 1000);
        q.addBindValue(QStringLiteral("Bracket %1").arg(i % 1000));
        q.addBindValue(QStringLiteral("P%1").arg(i % 10));
        q.addBindValue(start);
        q.addBindValue(start + 40000 + i % 7000);
        q.addBindValue(40000 + i % 7000);
        q.addBindValue(i % 9 == 0 ? "NG" : "OK");
        q.addBindValue("1 2 3 4 5");
        if (!q.exec())
            fail("cannot fill the database");
    }
    db.commit();
    db.close();
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir(home.path()).mkpath("station/_internal/config");
    QDir::setCurrent(home.path() + "/station");
    QGuiApplication application(argc, argv);

    Tolvar app(nullptr);
    app.catalogue().replace(catalogue());
    HistoryRoom room(&app, {.screen_program = [] { return std::optional<int>(100512); },
                            .say = [](const QString&) {},
                            .stored = {},
                            .plant = {}});
    std::vector<double> verdicts;
    QElapsedTimer clock;
    for (int i = 0; i < 2000; ++i) {
        room.poll_applied(words(false, 0, 0));
        room.poll_applied(words(true, 0, 0));
        clock.start();
        room.poll_applied(words(false, i % 9 == 0 ? 0 : 1, i % 9 == 0 ? 1 : 0));
        verdicts.push_back(double(clock.nsecsElapsed()) / 1e6);
        room.state_applied(i % 9 == 0 ? RunState::ng : RunState::ok); // the button shows it
    }
    clock.start();
    room.flush();
    const double drain = double(clock.nsecsElapsed()) / 1e6;
    std::printf("(a) recording %zu runs: UI thread per run's end median %.4f ms, 99%% %.4f ms, "
                "longest %.4f ms; the writer stored them all %.0f ms later\n",
                verdicts.size(), median(verdicts), percentile(verdicts, 0.99),
                *std::max_element(verdicts.begin(), verdicts.end()), drain);
    std::printf("@row\trecording a run, UI thread (99%%)\t%.3f ms\t-\t-\t-\t< 1 ms\n",
                percentile(verdicts, 0.99));

    QFile::remove(history_path());
    fill_database(history_path());
    app.generate_screen();
    QQmlApplicationEngine engine;
    QQuickWindow* window = build(engine, app);
    window->resize(1024, 640);
    window->show();
    run_for(500);
    HistoryRoom* station_room = app.image_loader()->run_history();
    std::vector<double> openings;
    std::vector<double> reads;
    for (int i = 0; i < 9; ++i) {
        bool drawn = false;
        auto frame = QObject::connect(window, &QQuickWindow::frameSwapped, window,
                                      [&] { drawn = station_room->view_open(); });
        clock.start();
        station_room->open_view();
        reads.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!poll_until([&] { return drawn; }, 5000))
            fail("the history view was never drawn");
        openings.push_back(double(clock.nsecsElapsed()) / 1e6);
        QObject::disconnect(frame);
        station_room->close_view();
        run_for(200);
    }
    std::printf("(b) history view over 100,000 runs, request to first frame: first %.1f ms, "
                "median %.1f ms, longest %.1f ms (9 openings); of it the database read: median "
                "%.1f ms\n",
                openings.front(), median(openings),
                *std::max_element(openings.begin(), openings.end()), median(reads));
    std::printf("@row\thistory view opened, 100k runs (median)\t%.1f ms\t-\t-\t-\t< 100 ms\n",
                median(openings));

    for (const char* target : {"runs.csv", "runs.xlsx"}) {
        const qint64 before = reset_peak_kib();
        clock.start();
        const ExportResult exported =
            export_history(history_path(), home.filePath(target), std::nullopt);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!exported.ok)
            fail(exported.message);
        std::printf("(c) export of %d runs to %s: %.0f ms, %.1f MB, resident memory +%.1f MB at "
                    "its peak\n",
                    exported.runs, target, ms,
                    double(QFileInfo(home.filePath(target)).size()) / 1e6,
                    double(peak_kib() - before) / 1024.0);
    }

    const QString spooled_db = home.filePath("spooled/history.sqlite");
    QDir().mkpath(QFileInfo(spooled_db).absolutePath());
    HistorySpool spool(history_spool_path(spooled_db));
    std::vector<double> appends;
    QString why;
    for (int i = 0; i < 1000; ++i) {
        RunRecord run;
        run.uid = new_run_uid();
        run.program = 512;
        run.product_name = QStringLiteral("Bracket %1").arg(i);
        run.ended = QDateTime::currentDateTimeUtc();
        run.result = RunResult::ok;
        clock.start();
        if (!spool.add(run, &why))
            fail(why);
        appends.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    clock.start();
    {
        std::atomic<int> stored{0};
        HistoryWriter writer(
            spooled_db, {.report = {}, .status = {}, .stored = [&](const QList<RunRecord>& runs) {
                             stored += int(runs.size());
                         }});
        if (!poll_until([&] { return stored.load() == 1000; }, 30000))
            fail("the spooled runs were never stored");
    }
    std::printf("(d) a run into the spool (synced): median %.2f ms, 99%% %.2f ms; 1,000 spooled "
                "runs stored in %.0f ms\n",
                median(appends), percentile(appends, 0.99), double(clock.nsecsElapsed()) / 1e6);
    return 0;
}
