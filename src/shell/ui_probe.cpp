#include "shell/ui_probe.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>
#include <mutex>

namespace tolvar {
namespace {

// CLOCK_MONOTONIC in ms, with a fraction.
double now_ms() {
    return double(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()) / 1e6;
}

} // namespace

struct UiProbe::Private {
    QFile file;
    std::mutex mutex; // frames are written from the render thread
    QTimer tick;
    double last_tick = -1;
};

UiProbe* UiProbe::from_environment(QQuickWindow* window) {
    const QString file = qEnvironmentVariable("TOLVAR_UI_PROBE");
    if (file.isEmpty())
        return nullptr;
    return new UiProbe(window, file, qEnvironmentVariable("TOLVAR_UI_PROBE_TICK") != "0");
}

UiProbe::UiProbe(QQuickWindow* window, const QString& file, bool tick)
    : QObject(window)
    , d_(new Private) {
    d_->file.setFileName(file);
    if (!d_->file.open(QIODevice::Append | QIODevice::Unbuffered))
        qWarning("TOLVAR_UI_PROBE: cannot write %s", qPrintable(file));
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [this] { write("frame " + QByteArray::number(now_ms(), 'f', 3)); }, Qt::DirectConnection);
    // The window's showing counts as a tick: the UI thread is held up from then on until the
    // first frame has been drawn, often before the timer has ticked even once.
    QObject::connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            return;
        write("mark " + QByteArray::number(now_ms(), 'f', 3) + " shown");
        if (d_->tick.isActive())
            d_->last_tick = now_ms();
    });
    if (!tick)
        return;
    d_->tick.setTimerType(Qt::PreciseTimer);
    d_->tick.setInterval(1);
    connect(&d_->tick, &QTimer::timeout, this, [this] {
        const double now = now_ms();
        if (d_->last_tick >= 0 && now - d_->last_tick > 4.0)
            write("gap " + QByteArray::number(now, 'f', 3) + ' ' +
                  QByteArray::number(now - d_->last_tick, 'f', 3));
        d_->last_tick = now;
    });
    d_->tick.start();
}

UiProbe::~UiProbe() = default;

void UiProbe::mark(const QString& name) {
    write("mark " + QByteArray::number(now_ms(), 'f', 3) + ' ' + name.toUtf8());
}

void UiProbe::write(const QByteArray& line) {
    const std::lock_guard lock(d_->mutex);
    d_->file.write(line + '\n');
}

} // namespace tolvar
