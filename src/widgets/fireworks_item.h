#pragma once
// Draws a FireworksDisplay: every particle of the display in one scene-graph node, each a
// small filled circle in its own colour (per-vertex colour), so that a show of 1,500
// particles is one draw call; with the software renderer, which draws no such node, a
// node that paints them (FireworksPainterNode). The item takes no input: presses pass through it to
// the items below. Its size is the display's area. UI thread, but for updatePaintNode, which the
// renderer calls while the UI thread waits.
#include "widgets/fireworks_display.h"

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tolvar {

// The display's coordinates (origin bottom-left, y up) to the item's (origin top-left,
// y down), for an item `height` pixels high: the one place where they are converted.
inline QPointF to_item(double x, double y, double height) {
    return {x, height - y};
}

class FireworksItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tolvar::FireworksDisplay* display READ display WRITE set_display NOTIFY display_changed)

public:
    // Segments of each circle's rim: enough for a round look at 6 pixels.
    static constexpr int rim_points = 8;

    explicit FireworksItem(QQuickItem* parent = nullptr);

    FireworksDisplay* display() const { return display_; }
    void set_display(FireworksDisplay* display);

signals:
    void display_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    void tell_area();

    QPointer<FireworksDisplay> display_;
    QMetaObject::Connection redraw_;
};

} // namespace tolvar
