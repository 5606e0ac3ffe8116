// The product list of a machine line with 100,000 products, through the real screens'
// layouts in a window of 1920 x 1080 (the station's usual screen; --size WxH):
//
//   (a) entry: from the switch to the product list (what a line button does) until the
//       model holds the line, and until the first frame after it is drawn; goal: under
//       50 ms;
//   (b) one search pass (what the debounced search runs): filter_products with the model
//       reset and the rows in sight made anew, and until the next frame is drawn; the
//       first pass after an entry also lower-cases the line's texts; goal: under 20 ms;
//   (c) scrolling: flicks, then jumps across the list (as a drag of the scroll bar does),
//       for a few seconds each: gaps between the ticks of a 1 ms timer on the UI thread
//       and between frames; goal: no stall of the UI thread over 16 ms.
//
// Started without a display, it runs itself again under a virtual X server (xvfb-run), so
// that the scene graph draws with OpenGL on a render thread of its own as at the station
// (here in software, Mesa's llvmpipe); without xvfb-run it falls back to the offscreen
// platform, whose software renderer draws on the UI thread. A development layout of its
// own in a temporary folder (its own HOME too).
#include "common/bench_support.h"
#include "screens/products/product_screen.h"
#include "shell/file_locations.h"
#include "app/station_window.h"
#include "app/tolvar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

Q_IMPORT_QML_PLUGIN(TolvarPlugin)

using namespace tolvar;

using namespace tolvar::bench;

namespace {

constexpr int line_size = 100000;
constexpr int runs = 9;

[[noreturn]] void die(const QString& why) {
    std::fprintf(stderr, "bench_browsing: %s\n", qPrintable(why));
    std::fflush(stdout);
    std::_Exit(1);
}

bool process_until(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Without a display (and no platform asked for), runs this program again under xvfb-run
// on the X platform; returns when that is not possible.
void run_under_xvfb_if_headless(char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const QString xvfb_run = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb_run.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::vector<char*> args;
    QByteArray program = xvfb_run.toLocal8Bit();
    QByteArray auto_display = "-a";
    QByteArray server = "-s";
    QByteArray screen = "-screen 0 1920x1080x24 -nolisten tcp";
    args.push_back(program.data());
    args.push_back(auto_display.data());
    args.push_back(server.data());
    args.push_back(screen.data());
    for (char** a = argv; *a; ++a)
        args.push_back(*a);
    args.push_back(nullptr);
    std::fflush(stdout);
    execv(program.constData(), args.data());
    qunsetenv("QT_QPA_PLATFORM"); // could not run it: go on here
}

// A line like the plant's, only longer: program numbers, names in English and Japanese.
ProductList catalogue() {
    ProductList records;
    records.reserve(line_size + 9 * 100);
    const QString names[] = {QStringLiteral("Bracket %1"), QStringLiteral("Cable AB-%1"),
                             QString::fromUtf8("ブラケット %1"), QString::fromUtf8("取付金具 %1"),
                             QStringLiteral("Cover plate %1")};
    for (int i = 0; i < line_size; ++i)
        records.append({QStringLiteral("P300"), QString::number(100000 + i), names[i % 5].arg(i)});
    for (const char* other :
         {"P110", "P400", "P750", "P1000", "P1300", "P2500", "P2800", "BL300", "BL600"})
        for (int i = 0; i < 100; ++i)
            records.append(
                {QString::fromLatin1(other), QString::number(i), QStringLiteral("Part")});
    return records;
}

// Time stamps of the swapped frames, and of the ticks of a 1 ms timer on the UI thread.
class Meter {
public:
    explicit Meter(QQuickWindow* window) {
        clock_.start();
        // Swapped on the render thread, when there is one.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const double t = now();
                QMetaObject::invokeMethod(&ticker_, [this, t] { frames_.push_back(t); });
            },
            Qt::DirectConnection);
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { ticks_.push_back(now()); });
    }
    double now() const { return double(clock_.nsecsElapsed()) / 1e6; }
    // The time of the first frame swapped after `t` (ms), waiting up to 5 s for it.
    double frame_after(double t) {
        const auto after = [&] {
            return std::find_if(frames_.begin(), frames_.end(), [&](double f) { return f > t; });
        };
        if (!process_until([&] { return after() != frames_.end(); }, 5000))
            die("no frame was drawn");
        return *after();
    }
    void start_ticks() {
        ticks_.clear();
        frames_.clear();
        ticker_.start();
    }
    void stop_ticks() { ticker_.stop(); }
    const std::vector<double>& ticks() const { return ticks_; }
    const std::vector<double>& frames() const { return frames_; }

private:
    QElapsedTimer clock_;
    QTimer ticker_;
    std::vector<double> frames_;
    std::vector<double> ticks_;
};

struct Gaps {
    double longest = 0;
    int over16 = 0;
};

Gaps gaps(const std::vector<double>& stamps) {
    Gaps g;
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double gap = stamps[i] - stamps[i - 1];
        g.longest = std::max(g.longest, gap);
        g.over16 += gap > 16.0;
    }
    return g;
}

QSize parse_size(int argc, char** argv) {
    QSize size(1920, 1080);
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--size" && i + 1 < argc) {
            const QStringList wh = QString::fromLocal8Bit(argv[++i]).split('x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else {
            die("usage: bench_browsing [--size WIDTHxHEIGHT]");
        }
    }
    if (size.width() < 1024 || size.height() < 640)
        die("the window is at least 1024 x 640");
    return size;
}

// A development layout in `folder`: the station's fonts and icon, English, no files.
void enter_layout(const QString& folder) {
    const QString build_dir = qEnvironmentVariableIsSet("TOLVAR_BINARY_DIR")
                                  ? qEnvironmentVariable("TOLVAR_BINARY_DIR")
                                  : QStringLiteral(TOLVAR_BENCH_BINARY_DIR);
    QDir().mkpath(folder + "/_internal/config");
    QDir().mkpath(folder + "/_internal/static");
    for (const QString& name : QDir(build_dir + "/static").entryList(QDir::Files))
        QFile::copy(build_dir + "/static/" + name, folder + "/_internal/static/" + name);
    QFile ini(folder + "/_internal/config/config.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Text))
        die("cannot write config.ini");
    ini.write("[Settings]\nlanguage = English\nqr_type = program\n\n");
    ini.close();
    if (!QDir::setCurrent(folder))
        die("cannot enter " + folder);
    redetect_layout();
    if (!is_development_layout())
        die("the temporary folder is not taken as a development layout");
}

void report(const char* what, const std::vector<double>& values, double goal) {
    const double worst = *std::max_element(values.begin(), values.end());
    std::printf("RESULT %-42s median %6.1f ms  max %6.1f ms  (%zu runs; goal: under %.0f ms)%s\n",
                what, median(values), worst, values.size(), goal,
                median(values) >= goal ? "  OVER THE GOAL" : "");
    std::fflush(stdout);
}

void report_scrolling(const char* what, const Meter& meter, double seconds) {
    const Gaps ui = gaps(meter.ticks());
    const Gaps frames = gaps(meter.frames());
    std::printf("RESULT %-42s UI thread: longest gap %5.1f ms, %d over 16 ms; frames: %zu in %.0f "
                "s, longest gap %5.1f ms (goal: no UI stall over 16 ms)%s\n",
                what, ui.longest, ui.over16, meter.frames().size(), seconds, frames.longest,
                ui.longest > 16 ? "  OVER THE GOAL" : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    run_under_xvfb_if_headless(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QTemporaryDir folder;
    if (!home.isValid() || !folder.isValid())
        die("no temporary folder");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    QGuiApplication application(argc, argv);
    const QSize size = parse_size(argc, argv);
    enter_layout(folder.path());

    Tolvar app(nullptr);
    QQmlApplicationEngine engine;
    QQuickWindow* window = tolvar::build(engine, app);
    window->resize(size);
    window->show();
    app.generate_screen();
    run_for(500); // start-up timers and popups
    app.catalogue().replace(catalogue());
    app.set_current_line(QStringLiteral("P300"));
    QQuickItem* list = nullptr;
    if (!process_until([&] { return (list = find_item(window->contentItem(), "product_list")); },
                       5000))
        die("the product list's layout did not come up");
    ProductScreen* screen = app.products_screen();
    Meter meter(window);
    run_for(200);
    const bool software =
        window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("a line of %d products in a window of %d x %d, platform %s (%s)\n", line_size,
                size.width(), size.height(), qPrintable(QGuiApplication::platformName()),
                software ? "software scene graph, drawn on the UI thread" : "OpenGL");

    // (a) entry, (b) the first search pass after it, then later passes.
    std::vector<double> entry_call, entry_frame, first_pass, first_drawn, passes, drawn, unchanged;
    const QStringList searches = {"ab", "12", "bracket 9", QString::fromUtf8("金具"), "", "zz"};
    for (int run = 0; run <= runs; ++run) {
        app.go_to(QStringLiteral("select_category"));
        run_for(400);
        const double t0 = meter.now();
        app.go_to(QStringLiteral("products"), QStringLiteral("left"));
        const double entered = meter.now();
        const double entry_drawn = meter.frame_after(entered);
        if (screen->product_list()->rowCount() != line_size)
            die("the line was not shown whole");
        run_for(400);
        const double s0 = meter.now();
        screen->filter_products(searches[run % searches.size()]);
        const double searched = meter.now();
        const double search_drawn = meter.frame_after(searched);
        for (const QString& text : searches) {
            run_for(100);
            const double p0 = meter.now();
            screen->filter_products(text);
            const double p1 = meter.now();
            const double p_drawn = meter.frame_after(p1);
            if (run > 0) {
                passes.push_back(p1 - p0);
                drawn.push_back(p_drawn - p0);
            }
        }
        // The next frame with nothing changed: what drawing alone costs.
        run_for(100);
        const double u0 = meter.now();
        window->update();
        const double u_drawn = meter.frame_after(u0);
        if (run == 0)
            continue; // warm-up
        entry_call.push_back(entered - t0);
        entry_frame.push_back(entry_drawn - t0);
        first_pass.push_back(searched - s0);
        first_drawn.push_back(search_drawn - s0);
        unchanged.push_back(u_drawn - u0);
    }
    report("entry: until the model holds the line", entry_call, 50);
    report("entry: until the first frame is drawn", entry_frame, 50);
    report("first search after an entry: the pass", first_pass, 20);
    report("first search after an entry: drawn", first_drawn, 20);
    report("later searches: the pass", passes, 20);
    report("later searches: drawn", drawn, 20);
    std::printf("       (a frame with nothing changed takes %.1f ms to be drawn here)\n",
                median(unchanged));

    // (c) scrolling the whole line.
    screen->filter_products(QString());
    run_for(300);
    meter.start_ticks();
    for (int i = 0; i < 6; ++i) {
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -4000));
        run_for(500);
    }
    report_scrolling("scrolling: six flicks", meter, 3);
    meter.start_ticks();
    const double content = list->property("contentHeight").toDouble();
    for (int i = 1; i <= 60; ++i) {
        list->setProperty("contentY", content * ((i * 7919) % 60) / 60.0);
        run_for(50);
    }
    report_scrolling("scrolling: 60 jumps across the line", meter, 3);
    meter.stop_ticks();
    app.tasks().stop_all();
    return 0;
}
