#pragma once
// The particles of a FireworksDisplay for Qt Quick's software renderer, which draws no
// custom geometry (FireworksItem's one node of coloured triangles): each particle a small
// filled circle painted with the renderer's own painter. The particles are copied at the
// scene graph's sync, while the UI thread waits, and painted from the copy.
#include "widgets/fireworks_display.h"

#include <QColor>
#include <QPointF>
#include <QSGRenderNode>
#include <vector>

class QQuickWindow;

namespace tolvar {

class FireworksPainterNode : public QSGRenderNode {
public:
    explicit FireworksPainterNode(QQuickWindow* window);

    // The particles to paint in an item `size` large (sync, UI thread waiting).
    void take(const std::vector<Particle>& particles, QSizeF size);

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return {QPointF(0, 0), size_}; }

private:
    struct Dot {
        QPointF centre; // in the item's coordinates
        QColor colour;
    };
    QQuickWindow* window_;
    std::vector<Dot> dots_;
    QSizeF size_;
};

} // namespace tolvar
