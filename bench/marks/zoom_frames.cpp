// Frame times of the operator screen's real layout while the operator zooms and drags a
// 24-megapixel setup picture (6000 x 4000 JPEG) with 200 marks over it, in a window of
// 1600 x 1000 on the X display of DISPLAY (run.sh starts Xvfb for it).
//
// The wheel turns one notch every 16 ms, 25 notches in and 25 out, four times over, and
// between them the picture is dragged across the box in 60 steps; for each frame its render
// time, from the start of the scene graph's sync to the end of the swap (goal: none over
// 16 ms), and the interval since the frame before. A frame comes only when something
// changed: a wheel notch past the zoom limits draws none, so long intervals are idle time.
#include "app/station_window.h"
#include "app/tolvar.h"
#include "common/bench_support.h"
#include "common/frame_log.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/file_locations.h"
#include "widgets/zoomable_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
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

void write_picture(const QString& path) {
    QImage picture(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, ((x ^ y) >> 3) & 255);
    }
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::white, 6));
    for (int x = 0; x < 6000; x += 250)
        painter.drawLine(x, 0, x, 4000);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!picture.save(path, "JPEG", 90))
        fail("cannot write " + path);
}

// 20 checkpoints of 10 points each for program 512.
QByteArray marks() {
    QByteArray json = "{\"512\": {";
    for (int c = 1; c <= 20; ++c) {
        json += (c > 1 ? ", \"" : "\"") + QByteArray::number(c) + "\": [";
        for (int p = 0; p < 10; ++p)
            json += (p > 0 ? ", " : "") + QByteArray("{\"x\": ") + QByteArray::number(40 + p * 60) +
                    ", \"y\": " + QByteArray::number(30 + c * 20) + "}";
        json += "]";
    }
    return json + "}}";
}

void wheel(QQuickWindow* window, QPointF at, int notches) {
    QWheelEvent event(at, window->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &event);
}

void mouse(QQuickWindow* window, QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton, held, {});
    QGuiApplication::sendEvent(window, &event);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    const QString root = folder.path();
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qunsetenv("XDG_CONFIG_HOME");
    QDir().mkpath(root + "/home");
    QGuiApplication application(argc, argv);
    write_file(root + "/_internal/config/config.ini",
               "[Settings]\nimg_directory = " + QFile::encodeName(root) +
                   "/images\nlanguage = English\nqr_type = program\n");
    write_file(root + "/_internal/config/drawings.json", marks());
    std::printf("INFO  making a 6000 x 4000 picture ...\n");
    std::fflush(stdout);
    write_picture(root + "/images/512.jpg");
    if (!QDir::setCurrent(root))
        fail("cannot enter " + root);
    tolvar::redetect_layout();

    tolvar::Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    QQuickWindow* window = tolvar::build(engine, app);
    if (!window)
        fail("the screens' layouts could not be loaded");
    window->setGeometry(0, 0, 1600, 1000);
    FrameLog log(window);
    window->show();
    app.generate_screen();
    tolvar::ImageLoaderScreen* screen = app.image_loader();
    run_for(1500);
    screen->popups()->dismiss_popup();
    screen->set_image_name(QStringLiteral("512"));
    screen->load_image(false);
    run_for(3000); // the picture is decoded off the UI thread
    QQuickItem* box = find_item(window->contentItem(), "image_box");
    QQuickItem* picture = find_item(window->contentItem(), "setup_picture");
    if (!box || !picture || picture->property("status").toInt() != 1)
        fail("the setup picture did not come up");
    const QPointF centre = box->mapToScene({box->width() / 2, box->height() / 2});
    std::printf("INFO  platform %s, window %dx%d, %d marks drawn\n",
                qPrintable(QGuiApplication::platformName()), window->width(), window->height(),
                screen->zoomable_image()->drawing_canvas()->rowCount());

    log.take();
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 50; ++step) {
            wheel(window, centre, step < 25 ? 1 : -1);
            run_for(16);
        }
        const QPointF from = centre - QPointF(200, 100);
        mouse(window, QEvent::MouseButtonPress, from);
        for (int step = 1; step <= 60; ++step) {
            mouse(window, QEvent::MouseMove, from + QPointF(400, 200) * step / 60.0);
            run_for(16);
        }
        mouse(window, QEvent::MouseButtonRelease, from + QPointF(400, 200));
        run_for(16);
    }
    run_for(100);
    std::vector<double> render_ms, interval_ms;
    const auto frames = log.take();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        render_ms.push_back(double(frames[i].swapped - frames[i].sync_start) / 1e6);
        if (i > 0)
            interval_ms.push_back(double(frames[i].swapped - frames[i - 1].swapped) / 1e6);
    }
    const Spread render = spread(render_ms, 16.0);
    const Spread interval = spread(interval_ms, 1000.0 / 60 * 1.5);
    std::printf("RESULT %-22s median %6.2f ms  99%% %6.2f ms  longest %6.2f ms  over 16 ms: %d"
                "  (%zu frames)\n",
                "render time, zoom/drag", render.median, render.p99, render.longest, render.over,
                render_ms.size());
    std::printf("RESULT %-22s median %6.2f ms  99%% %6.2f ms  longest %6.2f ms  over 25 ms: %d\n",
                "frame interval", interval.median, interval.p99, interval.longest, interval.over);
    std::fflush(stdout);
    return 0;
}
