/*
 * Paints particles as antialiased circles through the software renderer's QPainter. take converts
 * them to item coordinates and stores them in the node; render may then run any number of times
 * from that copy without reaching back to the display.
 */
#include "widgets/fireworks_painter_node.h"

#include "widgets/fireworks_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tolvar {
namespace {

constexpr double radius = FireworksDisplay::particle_size / 2;

} // namespace

FireworksPainterNode::FireworksPainterNode(QQuickWindow* window)
    : window_(window) {}

void FireworksPainterNode::take(const std::vector<Particle>& particles, QSizeF size) {
    size_ = size;
    // Clearing keeps the vector's capacity, so repeated frames of similar size need no new
    // allocation.
    dots_.clear();
    dots_.reserve(particles.size());
    for (const Particle& p : particles)
        dots_.push_back({to_item(p.x + radius, p.y + radius, size.height()),
                         QColor::fromRgbF(float(p.color.r), float(p.color.g), float(p.color.b),
                                          float(p.color.a))});
}

void FireworksPainterNode::render(const RenderState* state) {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!painter || dots_.empty())
        return;
    // The clip goes first: setting it after the transform would transform it again.
    if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::ReplaceClip);
    // The painter is the renderer's own, so the node applies the item's transform and inherited
    // opacity itself; without them the circles would ignore the item's position and fading.
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Dot& dot : dots_) {
        painter->setBrush(dot.colour);
        painter->drawEllipse(dot.centre, radius, radius);
    }
}

} // namespace tolvar
