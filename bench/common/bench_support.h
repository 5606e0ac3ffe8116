#pragma once
// What the in-process benchmarks of the real layouts share: their folders, their end on a
// failure, the files of a development layout and a setup picture like the line's, and
// running the event loop for a while.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tolvar::bench {

inline QString env_or(const char* name, const QString& fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

// Ends the benchmark at once with `message` after the program's name.
[[noreturn]] inline void fail(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(message));
    std::fflush(stdout);
    std::_Exit(1);
}

inline void write_file(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        fail("cannot write " + path);
}

// A setup picture like the line's: 1600 x 1000, a grid, and a framed `label` unless it is
// empty.
inline void write_setup_picture(const QString& path, const QString& label = {}) {
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(QColor(52, 73, 94));
    QPainter p(&picture);
    p.setPen(QPen(QColor(200, 210, 220), 1));
    for (int x = 0; x < picture.width(); x += 80)
        p.drawLine(x, 0, x, picture.height());
    for (int y = 0; y < picture.height(); y += 80)
        p.drawLine(0, y, picture.width(), y);
    if (!label.isEmpty()) {
        p.setPen(QPen(Qt::white, 6));
        p.drawRoundedRect(QRect(500, 350, 600, 300), 20, 20);
        QFont font = p.font();
        font.setPixelSize(72);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(500, 350, 600, 300), Qt::AlignCenter, label);
    }
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!picture.save(path, "PNG"))
        fail("cannot write " + path);
}

// Runs the event loop for `ms`.
inline void run_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `condition` holds (checked every `step_ms`) or `ms` have passed.
inline bool run_until(const std::function<bool()>& condition, int ms, int step_ms = 20) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= ms)
            return false;
        run_for(step_ms);
    }
    return true;
}

// Runs one event loop until `done` holds or `ms` pass, looking every millisecond; false on
// time-out. For waits whose end is itself measured.
template <typename Condition> bool poll_until(Condition done, int ms) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > ms)
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// The item named `name` among `item` and its visual descendants.
inline QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name))
            return found;
    return nullptr;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tolvar::bench
