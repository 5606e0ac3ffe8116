// Frame times of the station's real layouts during standing fireworks shows, in a window of
// 1600 x 1000 on the X display of DISPLAY (run.sh starts Xvfb for it).
//
// For each frame: its render time, from the start of the scene graph's sync to the end of
// the swap (what the renderer spends on it; goal: none over 16 ms), and the interval since
// the frame before. Three standing shows of 3 s each (100 particles per burst, about 1,500
// at the peak), each started with the key "s" as the operator would; before them, the
// same screen redrawn sixty times a second without a show, for comparison. The screen shows a
// setup picture and its QR code; the PLC settings name a port nobody listens on, so that
// the status poll runs (and fails quietly) as on a line whose PLC is off.
//
// celebration_frames [--shows N]
#include "common/bench_support.h"
#include "common/frame_log.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/file_locations.h"
#include "app/station_window.h"
#include "app/tolvar.h"
#include "widgets/fireworks_display.h"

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
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar::bench;

namespace {

// A development layout in `root`: settings, PLC settings with a dead port, fonts, a picture.
void prepare_layout(const QString& root, const QString& source, const QString& binary) {
    QFile demo(source + "/demo/plc.ini");
    if (!demo.open(QIODevice::ReadOnly))
        fail("cannot read " + demo.fileName());
    QByteArray plc_ini;
    for (const QByteArray& line : demo.readAll().split('\n'))
        plc_ini += (line.startsWith("port") ? QByteArray("port = 9") : line) + '\n';
    write_file(root + "/_internal/config/plc.ini", plc_ini);
    write_file(root + "/_internal/config/config.ini",
               "[Settings]\nimg_directory = " + QFile::encodeName(root) +
                   "/images\nlanguage = English\nqr_type = program\n");
    QDir().mkpath(root + "/_internal/static");
    for (const QFileInfo& f : QDir(binary + "/static").entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), root + "/_internal/static/" + f.fileName());
    write_setup_picture(root + "/images/512.png");
}

const char* api_name(QSGRendererInterface::GraphicsApi api) {
    switch (api) {
    case QSGRendererInterface::Software:
        return "software (the particles painted)";
    case QSGRendererInterface::OpenGL:
        return "OpenGL";
    default:
        return "other";
    }
}

} // namespace

int main(int argc, char** argv) {
    int shows = 3;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--shows" && i + 1 < argc)
            shows = std::max(1, std::atoi(argv[++i]));
        else
            fail("usage: celebration_frames [--shows N]");
    }
    const QString source = env_or("TOLVAR_SOURCE_DIR", QStringLiteral(TOLVAR_BENCH_SOURCE_DIR));
    const QString binary = env_or("TOLVAR_BINARY_DIR", QStringLiteral(TOLVAR_BENCH_BINARY_DIR));

    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    const QString root = folder.path();
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qunsetenv("XDG_CONFIG_HOME");
    QDir().mkpath(root + "/home");
    QGuiApplication application(argc, argv);
    prepare_layout(root, source, binary);
    if (!QDir::setCurrent(root))
        fail("cannot enter " + root);
    tolvar::redetect_layout();

    tolvar::Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    QQuickWindow* window = tolvar::build(engine, app);
    window->setGeometry(0, 0, 1600, 1000);
    FrameLog log(window);
    window->show();
    app.generate_screen();
    tolvar::ImageLoaderScreen* screen = app.image_loader();
    run_for(1500);
    screen->set_image_name(QStringLiteral("512"));
    screen->load_image(false);
    run_for(1000);
    tolvar::Celebration* celebration = screen->celebration();
    if (!run_until([&] { return celebration->fw() != nullptr; }, 5000, 5))
        fail("no standing display");
    tolvar::FireworksDisplay* fw = celebration->fw();
    std::size_t peak = 0;
    QObject::connect(fw, &tolvar::FireworksDisplay::changed,
                     [&] { peak = std::max(peak, fw->particles().size()); });

    std::printf("INFO  platform %s, scene graph %s, %s, window %dx%d\n",
                qPrintable(QGuiApplication::platformName()),
                api_name(window->rendererInterface()->graphicsApi()),
                log.on_render_thread() ? "render thread" : "rendering on the UI thread",
                window->width(), window->height());

    // The same screen redrawn sixty times a second without a show: what its frames cost
    // the renderer anyway.
    std::vector<double> plain_ms;
    {
        run_for(500);
        log.take();
        QTimer redraw;
        redraw.setTimerType(Qt::PreciseTimer);
        QObject::connect(&redraw, &QTimer::timeout, window, &QQuickWindow::update);
        redraw.start(16);
        run_for(3000);
        redraw.stop();
        run_for(100);
        for (const auto& frame : log.take())
            plain_ms.push_back(double(frame.swapped - frame.sync_start) / 1e6);
    }

    std::vector<double> render_ms, interval_ms;
    double shown_s = 0;
    for (int show = 0; show < shows; ++show) {
        run_for(500);
        log.take();
        QElapsedTimer running;
        running.start();
        app.dispatch_key('s', QStringLiteral("s"), {});
        if (!run_until([&] { return fw->started(); }, 2000, 5))
            fail("the key \"s\" started no show");
        if (!run_until([&] { return !fw->started(); }, 6000, 5))
            fail("the standing show did not stop by itself");
        shown_s += double(running.nsecsElapsed()) / 1e9;
        const auto frames = log.take();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            render_ms.push_back(double(frames[i].swapped - frames[i].sync_start) / 1e6);
            if (i > 0)
                interval_ms.push_back(double(frames[i].swapped - frames[i - 1].swapped) / 1e6);
        }
    }

    const Spread plain = spread(plain_ms, 16.0);
    const Spread render = spread(render_ms, 16.0);
    const Spread interval = spread(interval_ms, 1000.0 / 60 * 1.5);
    std::printf("INFO  %d standing shows, %.1f s, %zu frames (%.1f a second), peak %zu particles\n",
                shows, shown_s, render_ms.size(), double(render_ms.size()) / shown_s, peak);
    std::printf("RESULT %-24s median %6.2f ms  99%% %6.2f ms  longest %6.2f ms  over 16 ms: %d"
                "  (%zu frames)\n",
                "render time, no show", plain.median, plain.p99, plain.longest, plain.over,
                plain_ms.size());
    std::printf("RESULT %-24s median %6.2f ms  99%% %6.2f ms  longest %6.2f ms  over 16 ms: %d\n",
                "render time, show", render.median, render.p99, render.longest, render.over);
    std::printf("RESULT %-24s median %6.2f ms  99%% %6.2f ms  longest %6.2f ms  over 25 ms: %d\n",
                "frame interval, show", interval.median, interval.p99, interval.longest,
                interval.over);
    std::fflush(stdout);
    return 0;
}
