/*
 * Derives the colour of each indicator from the latest values and the running flag, both fed in
 * through update_items. Indicators that turned green are remembered in green_, so a value that
 * drops back to 0 does not undo them. reset_run has to come between two runs, or the second starts
 * with the first one's greens.
 */
#include "widgets/checkpoint_row.h"

#include <algorithm>

namespace tolvar {

const QColor CheckpointRow::grey = QColor::fromRgbF(0.5, 0.5, 0.5, 1);
const QColor CheckpointRow::green_colour = QColor::fromRgbF(0, 1, 0, 1);
const QColor CheckpointRow::red_colour = QColor::fromRgbF(1, 0, 0, 1);

CheckpointRow::CheckpointRow(int n, const QList<int>& p_values, bool running,
                             std::function<void()> redraw, QObject* parent)
    : QObject(parent)
    , n_(std::min(n, size))
    , p_values_(p_values.mid(0, size))
    , running_(running)
    , redraw_(std::move(redraw)) {
    for (int i = 0; i < size; ++i)
        colors_.append(grey);
    // Can already call redraw_, when a run is on and a value is 1, before the caller holds the new
    // row.
    update_items();
}

void CheckpointRow::set_n(int n) {
    if (n == n_)
        return;
    n_ = n;
    emit changed();
}

bool CheckpointRow::passed(int index) const {
    // A list shorter than the row is allowed: the indicators beyond its end count as not passed.
    return index < p_values_.size() && p_values_[index] == 1;
}

void CheckpointRow::update_items(std::optional<QList<int>> p_values, std::optional<bool> running) {
    if (p_values)
        p_values_ = p_values->mid(0, size);
    if (running)
        running_ = *running;
    const QList<QColor> before = colors_;
    for (int i = 0; i < size; ++i) {
        if (!running_) {
            colors_[i] = grey;
        } else if (passed(i) && !green_.contains(i)) {
            colors_[i] = green_colour;
            green_.append(i);
            // green_ has the new entry by now, so a redraw that reads it sees this mark.
            if (redraw_)
                redraw_();
        } else if (green_.contains(i)) {
            colors_[i] = green_colour;
        } else if (!red_.contains(i)) {
            colors_[i] = red_colour;
            red_.append(i);
        }
    }
    // Every status poll lands here: a row that looks the same is not rebuilt by the view
    // (its indicators would be made anew each second, and their garbage kept until the
    // script engine collects it).
    if (colors_ != before)
        emit changed();
}

void CheckpointRow::reset_run() {
    // Leaves colors_ alone and emits nothing; the view changes at the next update_items.
    green_.clear();
    red_.clear();
}

QVariantList CheckpointRow::indicators() const {
    QVariantList out;
    for (int i = 0; i < size; ++i)
        out.append(QVariantMap{{QStringLiteral("colour"), colors_[i]},
                               {QStringLiteral("shown"), visible(i)}});
    return out;
}

CheckpointRow* create_checkpoint_row(QObject* sc, int n, const QList<int>& p_values, bool running,
                                     std::function<void()> redraw) {
    return new CheckpointRow(n, p_values, running, std::move(redraw), sc);
}

} // namespace tolvar
