// The lookup of a 24-megapixel setup picture (6000 x 4000 JPEG) with the real screens'
// layouts, offscreen: from the lookup (what Enter does) until the setup picture's Image is
// Ready, and until the next frame after it is drawn. Meanwhile a 5 ms timer records the
// longest gap between its ticks, the longest stall of the event loop (goal: under 50 ms).
// A development layout of its own in a temporary folder; one warm-up lookup, then 5.
#include "common/bench_support.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/file_locations.h"
#include "shell/station_window.h"
#include "shell/tolvar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;

using namespace tolvar::bench;

namespace {

constexpr int runs = 5;

// Why the run cannot go on: main prints it and exits with 1.
struct Failure {
    QString why;
};

[[noreturn]] void die(const QString& why) {
    throw Failure{why};
}

// A picture that is not trivial to decode: gradients, a grid and a label.
bool make_picture(const QString& path, int seed) {
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255 / 6000 + seed * 40) & 255, (y * 255 / 4000) & 255,
                           ((x ^ y) >> 3) & 255);
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    for (int x = 0; x < 6000; x += 250)
        painter.drawLine(x, 0, x, 4000);
    for (int y = 0; y < 4000; y += 250)
        painter.drawLine(0, y, 6000, y);
    painter.end();
    return image.save(path, "JPEG", 90);
}

int run(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        die("no temporary folder");
    // A per-user data folder of its own, not the user's.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    QGuiApplication application(argc, argv);

    const QString build_dir =
        qEnvironmentVariableIsSet("TOLVAR_BINARY_DIR")
            ? qEnvironmentVariable("TOLVAR_BINARY_DIR")
            : QDir(QCoreApplication::applicationDirPath() + "/../..").absolutePath();
    QTemporaryDir temp;
    if (!temp.isValid())
        die("no temporary folder");
    const QString layout = temp.path();
    const QString images = layout + "/images";
    QDir().mkpath(layout + "/_internal/config");
    QDir().mkpath(layout + "/_internal/static");
    QDir().mkpath(images);
    for (const QString& name : QDir(build_dir + "/static").entryList(QDir::Files))
        QFile::copy(build_dir + "/static/" + name, layout + "/_internal/static/" + name);
    {
        QFile ini(layout + "/_internal/config/config.ini");
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Text))
            die("cannot write config.ini");
        ini.write(
            QString("[Settings]\nimg_directory = %1\nlanguage = English\nqr_type = program\n\n")
                .arg(images)
                .toUtf8());
    }

    // One picture per lookup (999 is the warm-up), made in parallel.
    std::printf("making %d pictures of 6000 x 4000 ...\n", runs + 1);
    std::fflush(stdout);
    std::array<bool, runs + 1> written{};
    {
        std::vector<std::thread> makers;
        for (int i = 0; i <= runs; ++i)
            makers.emplace_back([&, i] {
                written[i] = make_picture(QString("%1/%2.jpg").arg(images).arg(999 - i), i);
            });
        for (auto& maker : makers)
            maker.join();
    }

    for (int i = 0; i <= runs; ++i) {
        const QString path = QString("%1/%2.jpg").arg(images).arg(999 - i);
        if (!written[i])
            die("cannot write " + path);
        if (QImageReader(path).size() != QSize(6000, 4000))
            die(path + " is not a 6000 x 4000 picture");
    }

    if (!QDir::setCurrent(layout))
        die("cannot enter " + layout);
    redetect_layout();
    if (!is_development_layout())
        die("the temporary folder is not taken as a development layout");

    Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    QQuickWindow* window = tolvar::build(engine, app);
    if (!window)
        die("the screens' layouts could not be loaded");
    window->resize(1600, 1000);
    window->show();
    app.generate_screen();
    QQuickItem* picture = nullptr;
    const bool ready = poll_until(
        [&] {
            picture = find_item(window->contentItem(), "setup_picture");
            return picture && app.img_directory() && *app.img_directory() == images;
        },
        20000);
    if (!ready)
        die(QString("the operator screen or its settings did not come up (picture item %1, image "
                    "folder '%2')")
                .arg(picture ? "found" : "missing", app.img_directory().value_or(QString())));
    poll_until([] { return false; }, 500); // start-up timers and popups
    ImageLoaderScreen* screen = app.image_loader();
    screen->dismiss_popup();
    poll_until([] { return false; }, 100);

    // The stall monitor.
    QElapsedTimer clock;
    clock.start();
    qint64 last_tick = clock.elapsed();
    qint64 longest_gap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest_gap = std::max(longest_gap, now - last_tick);
        last_tick = now;
    });
    ticker.start(5);

    bool frame_after_ready = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (picture->property("status").toInt() == 1)
            frame_after_ready = true;
    });

    // Idle baseline of the monitor.
    poll_until([] { return false; }, 500);
    const qint64 idle_gap = longest_gap;

    std::vector<double> to_ready, to_frame, call, stalls;
    for (int i = 0; i <= runs; ++i) {
        const QString program = QString::number(999 - i);
        const QUrl expected = QUrl::fromLocalFile(QString("%1/%2.jpg").arg(images, program));
        poll_until([] { return false; }, 100);
        longest_gap = 0;
        last_tick = clock.elapsed();
        frame_after_ready = false;

        QElapsedTimer enter;
        enter.start();
        screen->set_image_name(program);
        screen->load_image(false);
        const double call_ms = enter.nsecsElapsed() / 1e6;
        frame_after_ready = false;
        const auto is_ready = [&] {
            return picture->property("source").toUrl() == expected &&
                   picture->property("status").toInt() == 1;
        };
        if (!poll_until(is_ready, 30000))
            die(QString("program %1: the picture did not become Ready (status %2, source %3)")
                    .arg(program)
                    .arg(picture->property("status").toInt())
                    .arg(picture->property("source").toUrl().toString()));
        const double ready_ms = enter.nsecsElapsed() / 1e6;
        frame_after_ready = false;
        if (!poll_until([&] { return frame_after_ready; }, 10000))
            die("program " + program + ": no frame was drawn after the picture was Ready");
        const double frame_ms = enter.nsecsElapsed() / 1e6;
        const qint64 stall = std::max<qint64>(longest_gap, qint64(call_ms));
        if (screen->popup_open())
            die("program " + program + ": a popup opened: " + screen->popup_message());

        const QSize decoded(picture->property("implicitWidth").toInt(),
                            picture->property("implicitHeight").toInt());
        if (decoded.isEmpty())
            die("program " + program + ": the picture is Ready but has no size");
        std::printf(
            "%s %s: lookup call %6.1f ms, Ready %7.1f ms, drawn %7.1f ms, longest stall %4lld ms"
            " (decoded at %d x %d)\n",
            i == 0 ? "warm-up" : "lookup ", qPrintable(program), call_ms, ready_ms, frame_ms,
            static_cast<long long>(stall), decoded.width(), decoded.height());
        std::fflush(stdout);
        if (i == 0)
            continue;
        call.push_back(call_ms);
        to_ready.push_back(ready_ms);
        to_frame.push_back(frame_ms);
        stalls.push_back(double(stall));
    }

    std::printf("lookup of a 24-megapixel JPEG: Enter to Ready, median %.1f ms (min %.1f, max "
                "%.1f, %d runs)\n",
                median(to_ready), *std::min_element(to_ready.begin(), to_ready.end()),
                *std::max_element(to_ready.begin(), to_ready.end()), runs);
    std::printf("lookup of a 24-megapixel JPEG: Enter to drawn, median %.1f ms\n",
                median(to_frame));
    std::printf("lookup call on the event loop: median %.1f ms\n", median(call));
    std::printf(
        "longest event-loop stall during a lookup: %.0f ms (idle: %lld ms; goal: under 50 ms)%s\n",
        *std::max_element(stalls.begin(), stalls.end()), static_cast<long long>(idle_gap),
        *std::max_element(stalls.begin(), stalls.end()) > 50 ? "  OVER THE GOAL" : "");
    app.tasks().stop_all();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "bench_lookup: %s\n", qPrintable(failure.why));
        return 1;
    }
}
