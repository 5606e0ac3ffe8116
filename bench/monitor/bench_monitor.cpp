// The operator screen's UI thread while the status monitor polls the PLC simulator, and
// what idle polling costs.
//
//   (a) idle: 20 s of polling (one status read a second), longest gap between the ticks of
//       a 1 ms timer on the UI thread;
//   (b) a program call of 512 until "Ready to Run", then a start (the 1 s start pulse and a
//       run of the simulated machine until "OK!"), longest gap again; goal: none over 16 ms;
//   (c) CPU time of the whole process per second of idle polling (getrusage over 20 s,
//       without the 1 ms timer; goal: under 1 % of one core) and resident memory.
//
// bench_monitor [--seconds N]   N seconds for each of the idle windows (20)
//
// The station runs in-process with the offscreen platform, in a development layout in a
// temporary folder (its own HOME too), against the PLC simulator on a free port.
#include "app/station_window.h"
#include "app/tolvar.h"
#include "common/bench_support.h"
#include "plc_simulator.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/diagnostics.h"
#include "shell/file_locations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar::bench;

namespace {

QString source_dir() {
    return env_or("TOLVAR_SOURCE_DIR", QStringLiteral(TOLVAR_BENCH_SOURCE_DIR));
}
QString binary_dir() {
    return env_or("TOLVAR_BINARY_DIR", QStringLiteral(TOLVAR_BENCH_BINARY_DIR));
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    return -1;
}

// The gaps between the ticks of a 1 ms timer on the UI thread: a gap is as long as the
// longest piece of work the thread did in between.
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                gaps_.push_back(double(now - last_) / 1e6);
            last_ = now;
        });
    }
    void start() {
        gaps_.clear();
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }

    // The gaps since the last call, summed up.
    struct Summary {
        double longest = 0, p999 = 0;
        int over16 = 0, ticks = 0;
    };
    Summary take() {
        Summary s;
        std::vector<double> g;
        g.swap(gaps_);
        s.ticks = int(g.size());
        if (g.empty())
            return s;
        s.over16 = int(std::count_if(g.begin(), g.end(), [](double v) { return v > 16.0; }));
        std::sort(g.begin(), g.end());
        s.longest = g.back();
        s.p999 = g[std::min(g.size() - 1, size_t(double(g.size()) * 0.999))];
        return s;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    std::vector<double> gaps_;
};

void print_stalls(const char* what, const StallMeter::Summary& s, double seconds) {
    std::printf("RESULT %-34s longest gap %7.2f ms  99.9%% %6.2f ms  gaps > 16 ms: %3d  (%d ticks "
                "in %.1f s)\n",
                what, s.longest, s.p999, s.over16, s.ticks, seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else
            fail("usage: bench_monitor [--seconds N]");
    }

    // A folder of its own: the development layout, and HOME for the per-user folder.
    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    const QString root = folder.path();
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qunsetenv("XDG_CONFIG_HOME");
    QDir().mkpath(root + "/home");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    // The simulated machine, named by the demo's plc.ini: ten checkpoints 300 ms apart.
    const QString demo_ini = source_dir() + "/demo/plc.ini";
    QString error;
    const auto names = tolvar::plcsim::read_device_names(demo_ini, &error);
    if (!names)
        fail("cannot read " + demo_ini + ": " + error);
    tolvar::plcsim::SimulatorOptions options;
    options.device_names = *names;
    options.machine.total_cp = 10;
    options.machine.step = std::chrono::milliseconds(300);
    tolvar::plcsim::PlcSimulator sim(options);
    try {
        sim.start();
    } catch (const std::exception& e) {
        fail(QStringLiteral("the PLC simulator did not start: %1").arg(e.what()));
    }

    QByteArray plc_ini =
        "[plc]\nip_address = 127.0.0.1\nport = " + QByteArray::number(sim.port()) + "\n";
    for (auto it = names->begin(); it != names->end(); ++it)
        if (it.key() != "ip_address" && it.key() != "port")
            plc_ini += (it.key() + " = " + it.value() + "\n").toUtf8();
    write_file(root + "/_internal/config/plc.ini", plc_ini);
    write_file(root + "/_internal/config/config.ini",
               "[Settings]\nimg_directory = " + QFile::encodeName(root) +
                   "/images\nlanguage = English\nqr_type = program\n");
    QDir().mkpath(root + "/_internal/static");
    for (const QFileInfo& f : QDir(binary_dir() + "/static").entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), root + "/_internal/static/" + f.fileName());
    write_setup_picture(root + "/images/512.png", QStringLiteral("Program 512"));
    if (!QDir::setCurrent(root))
        fail("cannot enter " + root);
    tolvar::redetect_layout();

    tolvar::DiagnosticCapture diag;
    tolvar::Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    QQuickWindow* window = tolvar::build(engine, app);
    if (!window)
        fail("the screens' layouts could not be loaded");
    window->setGeometry(0, 0, 1600, 1000);
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    window->show();
    app.generate_screen();
    tolvar::ImageLoaderScreen* screen = app.image_loader();
    if (!screen)
        fail("no operator screen");

    // Start-up settles: the monitor's first poll result has been applied.
    if (!run_until([&] { return diag.contains("Updating state to: normal"); }, 10000))
        fail("the status monitor never applied a poll result");
    run_for(1500);
    screen->popups()->dismiss_popup();
    run_for(200);
    const char* api = "unknown";
    switch (window->rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        api = "software";
        break;
    case QSGRendererInterface::OpenGL:
        api = "OpenGL";
        break;
    default:
        api = "other";
        break;
    }
    std::printf("INFO  platform %s, scene graph %s, window %dx%d, PLC simulator on port %u\n",
                qPrintable(QGuiApplication::platformName()), api, window->width(), window->height(),
                sim.port());
    std::printf("INFO  %d frames rendered during start-up\n", frames);
    std::printf("INFO  memory after start-up: VmRSS %ld kB\n", status_kb("VmRSS"));
    std::fflush(stdout);

    StallMeter meter;

    // (a) Idle polling.
    int connections = sim.connections_accepted();
    int frames_before = frames;
    meter.start();
    run_for(seconds * 1000);
    meter.stop();
    const int idle_polls = sim.connections_accepted() - connections;
    print_stalls("(a) idle polling", meter.take(), seconds);
    std::printf("INFO  %d polls and %d frames rendered in %d s\n", idle_polls,
                frames - frames_before, seconds);

    // (c) CPU time and memory while idle-polling, without the 1 ms timer.
    connections = sim.connections_accepted();
    frames_before = frames;
    QElapsedTimer wall;
    wall.start();
    const double cpu_before = cpu_seconds();
    run_for(seconds * 1000);
    const double cpu = cpu_seconds() - cpu_before;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const int cpu_polls = sim.connections_accepted() - connections;
    std::printf("RESULT %-34s %.2f ms CPU per second = %.3f %% of one core  (%d polls, %d frames "
                "in %.1f s; goal < 1 %%)\n",
                "(c) idle CPU", cpu * 1000 / elapsed, cpu * 100 / elapsed, cpu_polls,
                frames - frames_before, elapsed);
    std::printf("RESULT %-34s VmRSS %ld kB, VmHWM %ld kB\n", "(c) memory, idle", status_kb("VmRSS"),
                status_kb("VmHWM"));
    std::fflush(stdout);
    std::printf("@row\tidle, in-process (%s, %s)\t%.2f %% CPU, %.0f MB\t-\t-\t-\t< 1 %% and < 150 "
                "MB\n",
                qPrintable(QGuiApplication::platformName()), api, cpu * 100 / elapsed,
                double(status_kb("VmRSS")) / 1024);
    std::fflush(stdout);

    // (b) Program call, then a start and a run.
    diag.clear();
    sim.clear_log();
    frames_before = frames;
    meter.start();
    QElapsedTimer step;
    wall.restart();
    step.start();
    screen->set_image_name(QStringLiteral("512"));
    screen->load_image(true);
    const double load_ms = double(step.nsecsElapsed()) / 1e6;
    if (!run_until([&] { return diag.contains("Called prg: 512"); }, 20000))
        fail("the program call of 512 never ended");
    if (!run_until([&] { return screen->run_monitor()->btn_run_text() == "Ready to Run"; }, 10000))
        fail("the run button never showed 'Ready to Run' after the call (" +
             screen->run_monitor()->btn_run_text() + ")");
    const double call_s = double(wall.nsecsElapsed()) / 1e9;
    const auto call = meter.take();

    wall.restart();
    step.restart();
    screen->program_call()->plc_run();
    const double run_ms = double(step.nsecsElapsed()) / 1e6;
    if (!run_until([&] { return screen->run_monitor()->btn_run_text() == "OK!"; }, 30000))
        fail("the run never ended OK (" + screen->run_monitor()->btn_run_text() + ")");
    const double start_s = double(wall.nsecsElapsed()) / 1e9;
    meter.stop();
    const auto start = meter.take();
    std::printf("INFO  %d frames rendered during the call and the run\n", frames - frames_before);
    print_stalls("(b) program call until ready", call, call_s);
    print_stalls("(b) start pulse and run until OK", start, start_s);
    StallMeter::Summary both = call.longest >= start.longest ? call : start;
    both.over16 = call.over16 + start.over16;
    both.ticks = call.ticks + start.ticks;
    std::printf("RESULT %-34s longest gap %7.2f ms  gaps > 16 ms: %3d  (goal: none over 16 ms)\n",
                "(b) call and run together", both.longest, both.over16);
    std::printf(
        "@row\tUI stalls, call and run, in-process (%s)\t%.1f ms longest\t-\t-\t-\tnone over "
        "16 ms\n",
        api, both.longest);
    std::printf("INFO  load_image(true) returned after %.2f ms, plc_run() after %.2f ms\n", load_ms,
                run_ms);

    int pulse_on = -1, pulse_off = -1;
    const auto log = sim.log();
    for (int i = 0; i < int(log.size()); ++i)
        if (log[size_t(i)].command == 0x1401 && log[size_t(i)].device == "M104" &&
            log[size_t(i)].values.size() == 1)
            (log[size_t(i)].values[0] ? pulse_on : pulse_off) = i;
    if (pulse_on >= 0 && pulse_off > pulse_on)
        std::printf(
            "INFO  start pulse on M104: %.3f s\n",
            std::chrono::duration<double>(log[size_t(pulse_off)].at - log[size_t(pulse_on)].at)
                .count());
    std::printf("RESULT %-34s VmRSS %ld kB, VmHWM %ld kB\n", "(c) memory, after the run",
                status_kb("VmRSS"), status_kb("VmHWM"));
    std::fflush(stdout);

    app.tasks().stop_all();
    return 0;
}
