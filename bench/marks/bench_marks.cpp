// The marked image with the real screens' layouts, offscreen, in a development layout of its
// own in a temporary folder, with a marks file of 6.6 MB in the station's layout (1,400
// products of 20 checkpoints of one point, and one of 20 checkpoints of 100 points):
// - redraw: all marks of the large product (2,000 markers and 2,000 labels) in the colours
//   of a new green list, from the request until the view holds them, on the UI thread; 50
//   runs (goal: at most 2 ms);
// - lookup of a product of 20 marks: from the lookup until the view holds them, the file
//   unchanged and the file just written again, against a plain parse of the same bytes in
//   this process (nlohmann::json, warm; goal: the lookup of a changed file at most 2 times
//   it), and the longest gap between the ticks of a 1 ms timer on the UI thread meanwhile
//   (goal: at most 16 ms);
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
#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

// Builds a throwaway station layout, starts the real screens on it and drives lookups and redraws
// from one thread. The order in run() matters: the environment comes before the application, the
// files and current folder before the layout is detected, and a first lookup before anything is
// timed. Each step is checked by walking the window's item tree and counting markers and labels by
// object name, so a figure is reported only when all the marks were there. Failures travel as an
// exception to main, which turns them into a message and exit status 1.
Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;

using namespace tolvar::bench;

namespace {

constexpr int program = 700;    // 20 checkpoints of 100 points
constexpr int looked_up = 1000; // 20 checkpoints of one point
constexpr int checkpoints = 20;
constexpr int points_each = 100;
constexpr int other_products = 1400;
constexpr int redraws = 50;
constexpr int lookups = 10;

struct Failure {
    QString why;
};

// Throws rather than ending the process as fail() does, so run() unwinds and its temporary folders
// are removed.
[[noreturn]] void die(const QString& why) {
    throw Failure{why};
}

// Walks the visual tree, `item` itself included, so items created by repeaters or delegates are
// counted wherever they sit.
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
    // A line such as "VmRSS:   123456 kB" loses its six-character key, is trimmed and split at the
    // blank, giving 123456; -1 means no figure was found.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// One product's checkpoints, each of `points` points placed in a frame of 1280 x 1000 on a
// picture of 1600 x 1000 (the frame of the window of 1600 x 1000).
nlohmann::ordered_json product(int points, int seed) {
    nlohmann::ordered_json marks = nlohmann::ordered_json::object();
    for (int c = 1; c <= checkpoints; ++c) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int p = 0; p < points; ++p)
            list.push_back({{"x", 20.5 + (p * 12 + seed) % 1200},
                            {"y", 20.25 + (c * 47 + seed) % 950},
                            {"frame", "1280x1000"},
                            {"picture", "1600x1000"},
                            {"orientation", 1}});
        marks[std::to_string(c)] = std::move(list);
    }
    return marks;
}

// Two versions of the file differ in where the points of `looked_up` lie.
QByteArray marks_file(int version) {
    nlohmann::ordered_json marks = nlohmann::ordered_json::object();
    for (int i = 0; i < other_products; ++i) {
        const int id = looked_up + i;
        marks[std::to_string(id)] = product(1, id == looked_up ? version * 100 : i);
        if (i == other_products / 2)
            marks[std::to_string(program)] = product(points_each, 7);
    }
    return QByteArray::fromStdString(marks.dump(4, ' ', true));
}

class GapProbe {
public:
    GapProbe() {
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        ticker_.start(1);
    }
    double stop_ms() {
        ticker_.stop();
        return double(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6;
    }

private:
    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

double plain_parse_ms(const QByteArray& bytes) {
    std::vector<double> times;
    for (int i = 0; i < 6; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto parsed = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!parsed.contains(std::to_string(program)))
            die("the plain parse lost the product");
    }
    times.erase(times.begin()); // the first one warms the caches
    return median(times);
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
    const QString drawings = layout + "/_internal/config/drawings.json";
    QDir().mkpath(layout + "/_internal/config");
    QDir().mkpath(layout + "/_internal/static");
    QDir().mkpath(images);
    write_file(layout + "/_internal/config/config.ini",
               QString("[Settings]\nimg_directory = %1\nlanguage = English\nqr_type = program\n\n")
                   .arg(images)
                   .toUtf8());
    const QByteArray versions[] = {marks_file(0), marks_file(1)};
    const QByteArray& marks = versions[0];
    write_file(drawings, marks);
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    for (const int id : {program, looked_up})
        if (!picture.save(QString("%1/%2.png").arg(images).arg(id)))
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

    int expected = checkpoints * points_each;
    auto drawn = [&] {
        return count_items(window->contentItem(), "mark_point") == expected &&
               count_items(window->contentItem(), "mark_label") == expected;
    };
    GapProbe gaps;
    int version = 0;
    const auto first_x = [&] {
        const ZoomableImage* image = screen->zoomable_image();
        if (!image || image->drawing_canvas()->marks().isEmpty())
            return -1.0;
        return image->drawing_canvas()->marks()[0].at.x();
    };
    // The time from the lookup until the marks of the file as it is are drawn, and the
    // longest gap meanwhile. A file written again holds the other version: its marks lie
    // elsewhere.
    auto look_up = [&](bool file_changed) {
        const double x_before = first_x();
        if (file_changed) {
            version = 1 - version;
            write_file(drawings, versions[version]);
        }
        ZoomableImage* before = screen->zoomable_image();
        gaps.start();
        QElapsedTimer clock;
        clock.start();
        screen->load_image(false);
        const auto current = [&] {
            return screen->zoomable_image() != before && drawn() &&
                   (!file_changed || first_x() != x_before);
        };
        if (!poll_until(current, 10000))
            die("a lookup did not draw the marks");
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double gap = gaps.stop_ms();
        if (screen->popups()->popup_open())
            die("a popup opened: " + screen->popups()->popup_message());
        return std::pair{ms, gap};
    };
    look_up(false);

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
    std::sort(times.begin(), times.end());
    std::printf("redraw of %d markers and labels: median %.3f ms, 90 %% %.3f ms, longest %.3f ms "
                "(goal: at most 2 ms)\n",
                expected, median(times), times[times.size() * 9 / 10], times.back());

    screen->set_image_name(QString::number(looked_up));
    expected = checkpoints;
    look_up(false);
    const double floor = plain_parse_ms(marks);
    for (const bool changed : {false, true}) {
        std::vector<double> took;
        std::vector<double> stalls;
        for (int i = 0; i < lookups; ++i) {
            const auto [ms, gap] = look_up(changed);
            took.push_back(ms);
            stalls.push_back(gap);
        }
        std::printf("lookup with a %.1f MB marks file %s: median %.1f ms, %.2fx a plain parse "
                    "(%.1f ms; goal: at most 2x for a changed file); longest UI-thread gap "
                    "%.1f ms (goal: at most 16 ms)\n",
                    double(marks.size()) / 1e6, changed ? "written again" : "unchanged",
                    median(took), median(took) / floor, floor,
                    *std::max_element(stalls.begin(), stalls.end()));
        std::fflush(stdout);
    }

    for (int i = 1; i < 10; ++i)
        look_up(false);
    poll_until([] { return false; }, 200);
    const long after_10 = resident_kib();
    for (int i = 10; i < 100; ++i)
        look_up(false);
    poll_until([] { return false; }, 200);
    const long after_100 = resident_kib();
    for (int i = 100; i < 1000; ++i)
        look_up(false);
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_marks: %s\n", e.what());
        return 1;
    }
}
