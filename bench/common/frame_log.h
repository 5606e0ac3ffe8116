#pragma once
// Frame times of a window as its renderer sees them: every frame's sync start and swap end,
// recorded on the render thread's side, and the spread of a series of times.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace tolvar::bench {

class FrameLog {
public:
    explicit FrameLog(QQuickWindow* window) {
        clock_.start();
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                sync_start_ = clock_.nsecsElapsed();
                render_thread_ = QThread::currentThread() != qApp->thread();
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const std::lock_guard lock(mutex_);
                frames_.push_back({sync_start_.load(), clock_.nsecsElapsed()});
            },
            Qt::DirectConnection);
    }

    struct Frame {
        qint64 sync_start, swapped; // ns
    };
    std::vector<Frame> take() {
        const std::lock_guard lock(mutex_);
        std::vector<Frame> taken;
        taken.swap(frames_);
        return taken;
    }
    bool on_render_thread() const { return render_thread_; }

private:
    QElapsedTimer clock_;
    std::atomic<qint64> sync_start_{0};
    std::atomic<bool> render_thread_{false};
    std::mutex mutex_;
    std::vector<Frame> frames_;
};

struct Spread {
    double median = 0, p99 = 0, longest = 0;
    int over = 0; // how many above the limit
};

inline Spread spread(std::vector<double> ms, double limit) {
    Spread s;
    if (ms.empty())
        return s;
    s.over = int(std::count_if(ms.begin(), ms.end(), [limit](double v) { return v > limit; }));
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, std::size_t(double(ms.size()) * 0.99))];
    s.longest = ms.back();
    return s;
}

} // namespace tolvar::bench
