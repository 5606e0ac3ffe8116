// The marked image with the real screens' layouts, offscreen, in a development layout of its
// own in a temporary folder:
// - redraw: all marks of a product of 20 checkpoints with 10 points each (200 markers and
//   200 labels), from the request until the view holds them, on the UI thread; 50 runs
//   (goal: under 2 ms);
// - memory: the resident size after 10 and after 1,000 lookups of the same program (goal:
//   within 5 %; replaced images and their labels are freed).
#include "app/station_window.h"
#include "app/tolvar.h"
#include "common/bench_support.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/file_locations.h"
#include "widgets/zoomable_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;

using namespace tolvar::bench;

namespace {

constexpr int program = 700;
constexpr int checkpoints = 20;
constexpr int points_each = 10;
constexpr int redraws = 50;

struct Failure {
    QString why;
};

[[noreturn]] void die(const QString& why) {
    throw Failure{why};
}

int count_items(QQuickItem* item, const QString& name) {
    int n = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        n += count_items(child, name);
    return n;
}

// The process's resident size in KiB, from /proc/self/status.
long resident_kib() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QByteArray marks_file() {
    QByteArray json = "{\"" + QByteArray::number(program) + "\": {";
    for (int c = 1; c <= checkpoints; ++c) {
        json += (c > 1 ? ", \"" : "\"") + QByteArray::number(c) + "\": [";
        for (int p = 0; p < points_each; ++p)
            json += (p > 0 ? ", " : "") + QByteArray("{\"x\": ") + QByteArray::number(20 + p * 40) +
                    ", \"y\": " + QByteArray::number(20 + c * 20) + "}";
        json += "]";
    }
    return json + "}}";
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        die("cannot write " + path);
}

int run(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QTemporaryDir temp;
    if (!home.isValid() || !temp.isValid())
        die("no temporary folder");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    QGuiApplication application(argc, argv);

    const QString layout = temp.path();
    const QString images = layout + "/images";
    QDir().mkpath(layout + "/_internal/config");
    QDir().mkpath(layout + "/_internal/static");
    QDir().mkpath(images);
    write_file(layout + "/_internal/config/config.ini",
               QString("[Settings]\nimg_directory = %1\nlanguage = English\nqr_type = program\n\n")
                   .arg(images)
                   .toUtf8());
    write_file(layout + "/_internal/config/drawings.json", marks_file());
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    if (!picture.save(QString("%1/%2.png").arg(images).arg(program)))
        die("cannot write the picture");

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
    poll_until([] { return false; }, 500); // start-up timers and popups
    ImageLoaderScreen* screen = app.image_loader();
    screen->popups()->dismiss_popup();
    screen->set_image_name(QString::number(program));

    const int expected = checkpoints * points_each;
    auto drawn = [&] {
        return count_items(window->contentItem(), "mark_point") == expected &&
               count_items(window->contentItem(), "mark_label") == expected;
    };
    auto look_up = [&] {
        ZoomableImage* before = screen->zoomable_image();
        screen->load_image(false);
        screen->popups()->dismiss_popup();
        if (!poll_until([&] { return screen->zoomable_image() != before && drawn(); }, 5000))
            die("a lookup did not draw the marks");
    };
    look_up();

    std::vector<double> times;
    for (int i = 0; i < redraws; ++i) {
        ZoomableImage* image = screen->zoomable_image();
        QElapsedTimer clock;
        clock.start();
        image->check_position(program, {i % checkpoints});
        QCoreApplication::sendPostedEvents(); // the deferred redraw, and the view's update
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!drawn())
            die("a redraw left the marks incomplete");
    }
    std::printf("redraw of %d markers and labels: median %.3f ms, longest %.3f ms (goal: < 2 ms)\n",
                expected, median(times), *std::max_element(times.begin(), times.end()));

    for (int i = 1; i < 10; ++i)
        look_up();
    poll_until([] { return false; }, 200);
    const long after_10 = resident_kib();
    for (int i = 10; i < 100; ++i)
        look_up();
    poll_until([] { return false; }, 200);
    const long after_100 = resident_kib();
    for (int i = 100; i < 1000; ++i)
        look_up();
    poll_until([] { return false; }, 200);
    const long after_1000 = resident_kib();
    // The figure after 100 tells a store that keeps growing from caches that fill once.
    std::printf("resident after 10 lookups: %ld KiB, after 100: %ld KiB, after 1000: %ld KiB "
                "(%+.1f %% from 10, goal: within 5 %%)\n",
                after_10, after_100, after_1000,
                100.0 * double(after_1000 - after_10) / double(after_10));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "bench_marks: %s\n", qPrintable(failure.why));
        return 1;
    }
}
