#pragma once
// The row of twenty numbered checkpoint indicators. During a run an indicator turns green
// the first time its value is 1 and stays green until the run ends; every other one is red.
// Outside a run all are grey. `green` lists the indicators in the order they turned green
// and decides the colours of the marks on the setup image.
#include "shell/station_constants.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tolvar {

class CheckpointRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the operator screen")
    Q_PROPERTY(int n READ n NOTIFY changed)
    Q_PROPERTY(QList<QColor> colors READ colors NOTIFY changed)
    // For the view: one {"colour", "shown"} entry per indicator.
    Q_PROPERTY(QVariantList indicators READ indicators NOTIFY changed)

public:
    static constexpr int size = checkpoint_count;
    static const QColor grey;
    static const QColor green_colour;
    static const QColor red_colour;

    // `redraw` is the owner's request to redraw the marks (show_checkpoints_pos).
    CheckpointRow(int n, const QList<int>& p_values, bool running,
                  std::function<void()> redraw = {}, QObject* parent = nullptr);

    int n() const { return n_; }
    void set_n(int n);
    bool running() const { return running_; }
    const QList<int>& p_values() const { return p_values_; }
    QList<QColor> colors() const { return colors_; }
    bool visible(int index) const { return index < n_; }
    QVariantList indicators() const;

    void update_items(std::optional<QList<int>> p_values = std::nullopt,
                      std::optional<bool> running = std::nullopt);

    // The indicators (from 0) in the order they turned green, and those shown red.
    const QList<int>& green() const { return green_; }
    const QList<int>& red() const { return red_; }
    // Forgets the run: the next update colours every indicator afresh.
    void reset_run();

signals:
    void changed();

private:
    bool passed(int index) const;

    int n_;
    QList<int> p_values_;
    bool running_;
    QList<QColor> colors_;
    std::function<void()> redraw_;
    QList<int> green_;
    QList<int> red_;
};

CheckpointRow* create_checkpoint_row(QObject* sc, int n, const QList<int>& p_values, bool running,
                                     std::function<void()> redraw);

} // namespace tolvar
