// The lookup of a 24-megapixel setup picture (6000 x 4000, photo-like: gradients under
// noise, from a fixed seed; a JPEG and a PNG) with the real screens' layouts, offscreen:
// from the lookup (what Enter does) until the setup picture's Image is Ready, and until the
// next frame after it is drawn, against the decode floor of the same file at the shown size
// (picture_floor.h: libjpeg-turbo at its nearest scale m/8 that covers it, libpng whole),
// warm, in this process, the two taking turns. Meanwhile a 5 ms timer records the longest gap
// between its ticks, the longest stall of the event loop (goal: under 50 ms). A development layout
// of its own in a temporary folder; per format one warm-up lookup, then 5. Measured with the cores
// the program was started on, then again in a child on the first two of them.
#include "app/station_window.h"
#include "app/tolvar.h"
#include "common/bench_support.h"
#include "picture_floor.h"
#include "screens/image_loader/image_loader_screen.h"
#include "shell/file_locations.h"
#include "widgets/zoomable_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <sched.h>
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

struct Format {
    const char* name;      // as the rows name it
    const char* extension; // of the picture files
    const char* floor;     // the floor's library
    int first_program;     // the warm-up's; the measured ones count down from it
};

constexpr Format formats[] = {
    {"JPEG", "jpg", "libjpeg-turbo", 999},
    {"PNG", "png", "libpng", 899},
};

QString picture_path(const QString& folder, const Format& format, int i) {
    return QString("%1/%2.%3").arg(folder).arg(format.first_program - i).arg(format.extension);
}

// A picture that decodes like a photograph: smooth gradients and a coarse pattern under
// per-pixel noise (a smooth synthetic picture decodes about four times faster). The same
// pixels for the same seed.
QImage photo_like(quint32 seed) {
    constexpr int width = 6000;
    constexpr int height = 4000;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = (int((seed >> 24) & 0xff) - 128) * 40 / 128;
            const int r = x * 255 / width + noise;
            const int g = y * 255 / height + noise / 2 + ((x / 97 + y / 61) % 2) * 40;
            const int b = (x + y) * 255 / (width + height) - noise;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

// JPEG at quality 90 as cameras write it; PNG at zlib's fastest level, only to write the
// pictures sooner (the reader's work hardly depends on it).
void make_pictures(const QString& folder) {
    std::printf("making %d photo-like pictures of 6000 x 4000 per format ...\n", runs + 1);
    std::fflush(stdout);
    std::vector<std::thread> makers;
    std::vector<char> written(std::size_t(2) * (runs + 1), 0);
    for (int i = 0; i <= runs; ++i)
        makers.emplace_back([&, i] {
            const QImage image = photo_like(quint32(i) * 7919u + 1u);
            written[std::size_t(2) * i] =
                image.save(picture_path(folder, formats[0], i), "JPEG", 90);
            written[std::size_t(2) * i + 1] =
                image.save(picture_path(folder, formats[1], i), "PNG", 80);
        });
    for (auto& maker : makers)
        maker.join();
    for (int i = 0; i <= runs; ++i)
        for (int f = 0; f < 2; ++f) {
            const QString path = picture_path(folder, formats[f], i);
            if (!written[2 * i + f])
                die("cannot write " + path);
            if (QImageReader(path).size() != QSize(6000, 4000))
                die(path + " is not a 6000 x 4000 picture");
        }
}

struct FloorRun {
    double ms = 0;
    QString decoded;
};

FloorRun run_floor(const QString& path, QSize shown) {
    try {
        PictureFloor floor(path.toStdString());
        const PictureFloor::Decode d =
            floor.measure(unsigned(shown.width()), unsigned(shown.height()));
        return {d.ms, QString("%1x%2").arg(d.width).arg(d.height)};
    } catch (const std::exception& e) {
        die("the decode floor failed on " + path + ": " + QString::fromUtf8(e.what()));
    }
}

int cpu_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        die("the cores of this process are unknown");
    return CPU_COUNT(&set);
}

// This benchmark again, on the first two of its cores, with the same pictures. The child
// inherits the affinity of the thread that starts it.
void run_on_two_cores(const QString& program, const QString& pictures) {
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
        if (CPU_ISSET(cpu, &all))
            CPU_SET(cpu, &two);
    if (sched_setaffinity(0, sizeof two, &two) != 0)
        die("cannot keep to two cores");
    std::printf("\nagain on two cores:\n");
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, {QStringLiteral("--pictures"), pictures});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        die("the run on two cores failed");
    sched_setaffinity(0, sizeof all, &all);
}

struct Station {
    QQuickWindow* window = nullptr;
    QQuickItem* picture = nullptr;
    ImageLoaderScreen* screen = nullptr;
};

// One lookup of `program`, whose picture is `path`: the times to Ready and to the frame
// after it, and the longest stall meanwhile.
struct Lookup {
    double call_ms = 0;
    double ready_ms = 0;
    double drawn_ms = 0;
    qint64 stall_ms = 0;
    QSize decoded;
    QSize shown;
};

class StallMonitor {
public:
    StallMonitor() {
        clock_.start();
        last_tick_ = clock_.elapsed();
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_gap_ = std::max(longest_gap_, now - last_tick_);
            last_tick_ = now;
        });
        ticker_.start(5);
    }
    void reset() {
        longest_gap_ = 0;
        last_tick_ = clock_.elapsed();
    }
    qint64 longest_gap() const { return longest_gap_; }

private:
    QElapsedTimer clock_;
    qint64 last_tick_ = 0;
    qint64 longest_gap_ = 0;
    QTimer ticker_;
};

Lookup look_up(Station& station, StallMonitor& stalls, const QString& program,
               const QString& path) {
    const QUrl expected = QUrl::fromLocalFile(path);
    bool frame_after_ready = false;
    const QMetaObject::Connection frames =
        QObject::connect(station.window, &QQuickWindow::frameSwapped, [&] {
            if (station.picture->property("status").toInt() == 1)
                frame_after_ready = true;
        });
    poll_until([] { return false; }, 100);
    stalls.reset();
    Lookup lookup;
    QElapsedTimer enter;
    enter.start();
    station.screen->set_image_name(program);
    station.screen->load_image(false);
    lookup.call_ms = double(enter.nsecsElapsed()) / 1e6;
    frame_after_ready = false;
    // The picture of the lookup's own image, from the file of `program`.
    const auto is_ready = [&] {
        const ZoomableImage* image = station.screen->image_box_content();
        return image && image->source() == expected &&
               station.picture->property("source").toUrl() == image->picture_url() &&
               station.picture->property("status").toInt() == 1;
    };
    if (!poll_until(is_ready, 30000))
        die(QString("program %1: the picture did not become Ready (status %2, source %3)")
                .arg(program)
                .arg(station.picture->property("status").toInt())
                .arg(station.picture->property("source").toUrl().toString()));
    lookup.ready_ms = double(enter.nsecsElapsed()) / 1e6;
    frame_after_ready = false;
    if (!poll_until([&] { return frame_after_ready; }, 10000))
        die("program " + program + ": no frame was drawn after the picture was Ready");
    lookup.drawn_ms = double(enter.nsecsElapsed()) / 1e6;
    QObject::disconnect(frames);
    lookup.stall_ms = std::max<qint64>(stalls.longest_gap(), qint64(lookup.call_ms));
    if (station.screen->popups()->popup_open())
        die("program " + program +
            ": a popup opened: " + station.screen->popups()->popup_message());
    lookup.decoded = QSize(station.picture->property("implicitWidth").toInt(),
                           station.picture->property("implicitHeight").toInt());
    lookup.shown = QSize(qRound(station.picture->property("paintedWidth").toDouble()),
                         qRound(station.picture->property("paintedHeight").toDouble()));
    if (lookup.decoded.isEmpty() || lookup.shown.isEmpty())
        die("program " + program + ": the picture is Ready but has no size");
    return lookup;
}

void measure(Station& station, StallMonitor& stalls, const QString& images, const Format& format,
             const QString& cores) {
    std::vector<double> to_ready, to_drawn, floors, call, stall;
    QSize shown;
    QString floor_size;
    for (int i = 0; i <= runs; ++i) {
        const QString program = QString::number(format.first_program - i);
        const QString path = picture_path(images, format, i);
        // The two sides take turns in changing order; the floor decodes for the size the
        // warm-up lookup showed.
        FloorRun floor;
        const bool floor_first = i > 0 && i % 2 == 0;
        if (floor_first)
            floor = run_floor(path, shown);
        const Lookup lookup = look_up(station, stalls, program, path);
        shown = lookup.shown;
        if (!floor_first)
            floor = run_floor(path, shown);
        floor_size = floor.decoded;
        std::printf("%s %s: lookup call %6.1f ms, Ready %7.1f ms, drawn %7.1f ms, longest stall "
                    "%4lld ms (decoded at %d x %d, shown at %d x %d); floor %7.1f ms (%s)\n",
                    i == 0 ? "warm-up" : "lookup ", qPrintable(program), lookup.call_ms,
                    lookup.ready_ms, lookup.drawn_ms, static_cast<long long>(lookup.stall_ms),
                    lookup.decoded.width(), lookup.decoded.height(), shown.width(), shown.height(),
                    floor.ms, qPrintable(floor.decoded));
        std::fflush(stdout);
        if (i == 0)
            continue;
        call.push_back(lookup.call_ms);
        to_ready.push_back(lookup.ready_ms);
        to_drawn.push_back(lookup.drawn_ms);
        floors.push_back(floor.ms);
        stall.push_back(double(lookup.stall_ms));
    }
    const double drawn = median(to_drawn);
    const double floor = median(floors);
    const double longest = *std::max_element(stall.begin(), stall.end());
    std::printf("lookup of a 24-megapixel %s, %s: Enter to Ready, median %.1f ms (min %.1f, "
                "max %.1f, %d runs)\n",
                format.name, qPrintable(cores), median(to_ready),
                *std::min_element(to_ready.begin(), to_ready.end()),
                *std::max_element(to_ready.begin(), to_ready.end()), runs);
    std::printf("lookup of a 24-megapixel %s, %s: Enter to drawn, median %.1f ms; %s decode "
                "at %s, median %.1f ms; ratio %.2f\n",
                format.name, qPrintable(cores), drawn, format.floor, qPrintable(floor_size), floor,
                drawn / floor);
    std::printf("lookup call on the event loop: median %.1f ms; longest event-loop stall: %.0f "
                "ms (goal: under 50 ms)%s\n",
                median(call), longest, longest > 50 ? "  OVER THE GOAL" : "");
    std::printf("@row\t24 MP photo-like %s, lookup to picture drawn (shown at %dx%d), %s\t%.1f "
                "ms\t-\t%s decode at %s: %.1f ms\t%.2fx the decode\t<= 1.15x the decode\n",
                format.name, shown.width(), shown.height(), qPrintable(cores), drawn, format.floor,
                qPrintable(floor_size), floor, drawn / floor);
    std::fflush(stdout);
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
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype given = arguments.indexOf(QStringLiteral("--pictures"));

    const QString build_dir =
        qEnvironmentVariableIsSet("TOLVAR_BINARY_DIR")
            ? qEnvironmentVariable("TOLVAR_BINARY_DIR")
            : QDir(QCoreApplication::applicationDirPath() + "/../..").absolutePath();
    QTemporaryDir temp;
    if (!temp.isValid())
        die("no temporary folder");
    const QString layout = temp.path();
    const QString images =
        given > 0 && given + 1 < arguments.size() ? arguments[given + 1] : layout + "/images";
    QDir().mkpath(layout + "/_internal/config");
    QDir().mkpath(layout + "/_internal/static");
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
    // --pictures DIR: the pictures of DIR, made there first when they are missing.
    if (!QFile::exists(picture_path(images, formats[0], 0))) {
        QDir().mkpath(images);
        make_pictures(images);
    }

    if (!QDir::setCurrent(layout))
        die("cannot enter " + layout);
    redetect_layout();
    if (!is_development_layout())
        die("the temporary folder is not taken as a development layout");

    Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    Station station;
    station.window = tolvar::build(engine, app);
    if (!station.window)
        die("the screens' layouts could not be loaded");
    station.window->resize(1600, 1000);
    station.window->show();
    app.generate_screen();
    const bool ready = poll_until(
        [&] {
            station.picture = find_item(station.window->contentItem(), "setup_picture");
            return station.picture && app.img_directory() && *app.img_directory() == images;
        },
        20000);
    if (!ready)
        die(QString("the operator screen or its settings did not come up (picture item %1, image "
                    "folder '%2')")
                .arg(station.picture ? "found" : "missing",
                     app.img_directory().value_or(QString())));
    poll_until([] { return false; }, 500); // start-up timers and popups
    station.screen = app.image_loader();
    station.screen->popups()->dismiss_popup();
    poll_until([] { return false; }, 100);

    StallMonitor stalls;
    poll_until([] { return false; }, 500);
    std::printf("idle: longest event-loop gap %lld ms\n",
                static_cast<long long>(stalls.longest_gap()));
    const QString cores = QString("%1 cores").arg(cpu_count());
    for (const Format& format : formats)
        measure(station, stalls, images, format, cores);
    app.tasks().stop_all();
    if (given < 0 && cpu_count() > 2)
        // By its absolute path: the working folder is the layout's now.
        run_on_two_cores(QCoreApplication::applicationFilePath(), images);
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
