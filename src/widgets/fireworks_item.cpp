/*
 * Turns a display's current particles into scene-graph content, rebuilt whole at each paint. The
 * display's changed signal only schedules an update; the scene graph later calls updatePaintNode,
 * which reads the particles straight from the display and hands them to one reused node. Under the
 * software renderer that node copies them for painting; otherwise they become indexed triangles.
 * In the other direction the item reports its size to the display, when a display is set and when
 * its geometry changes.
 */
#include "widgets/fireworks_item.h"

#include "shell/view_guard.h"
#include "widgets/fireworks_painter_node.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>
#include <array>
#include <cmath>
#include <numbers>

namespace tolvar {
namespace {

// With 8 rim points a particle takes 9 vertices and 24 indices: the triangles share the centre and
// the rim points through the index.
constexpr int vertices_per_particle = 1 + FireworksItem::rim_points; // centre and rim
constexpr int indices_per_particle = 3 * FireworksItem::rim_points;  // a fan of triangles
constexpr double radius = FireworksDisplay::particle_size / 2;

// The rim of a circle of the particles' radius around (0, 0).
const std::array<QPointF, FireworksItem::rim_points>& rim() {
    // Worked out once, at the first call, since the offsets are the same for each particle: point
    // 0 is (3, 0), and point 2, a quarter turn on, is (0, 3) but for rounding.
    static const auto points = [] {
        std::array<QPointF, FireworksItem::rim_points> p;
        for (int i = 0; i < FireworksItem::rim_points; ++i) {
            const double angle = 2 * std::numbers::pi * i / FireworksItem::rim_points;
            p[i] = {radius * std::cos(angle), radius * std::sin(angle)};
        }
        return p;
    }();
    return points;
}

QSGGeometryNode* new_node() {
    auto* node = new QSGGeometryNode;
    // Starts without vertices; fill allocates them before the node is handed over. The 32-bit
    // index type must match indexDataAsUInt in fill; 16 bits would run out after 7,281 particles
    // of 9 vertices.
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                     QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setMaterial(new QSGVertexColorMaterial);
    // Without these flags the node would not delete its geometry and material with itself.
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

// The renderer blends premultiplied colours.
void set_colour(QSGGeometry::ColoredPoint2D& v, const ParticleColour& c) {
    // Full red at alpha 0.5 gives 1 * 0.5 * 255 = 127.5, stored as 128. Components have to stay
    // within 0 to 1, or the result does not fit the byte.
    auto byte = [a = c.a](double component) { return uchar(std::lround(component * a * 255)); };
    v.r = byte(c.r);
    v.g = byte(c.g);
    v.b = byte(c.b);
    v.a = uchar(std::lround(c.a * 255));
}

void fill(QSGGeometry& geometry, const std::vector<Particle>& particles, double height) {
    if (particles.empty()) {
        // One invisible triangle rather than none: the scene graph's renderer leaves a node
        // without vertices out of its batches, and a node that gains vertices later in a
        // frame where the batches are not rebuilt was seen to stay undrawn.
        geometry.allocate(3, 3);
        QSGGeometry::ColoredPoint2D* v = geometry.vertexDataAsColoredPoint2D();
        for (int i = 0; i < 3; ++i)
            v[i].set(0, 0, 0, 0, 0, 0);
        quint32* index = geometry.indexDataAsUInt();
        index[0] = 0;
        index[1] = 1;
        index[2] = 2;
        return;
    }
    // Allocating may replace the buffers, so the vertex and index pointers are fetched only after
    // it.
    geometry.allocate(int(particles.size()) * vertices_per_particle,
                      int(particles.size()) * indices_per_particle);
    QSGGeometry::ColoredPoint2D* v = geometry.vertexDataAsColoredPoint2D();
    quint32* index = geometry.indexDataAsUInt();
    quint32 first = 0;
    for (const Particle& p : particles) {
        // A particle's position is its bottom-left corner, so the radius is added before y is
        // flipped: in an item 600 high, a particle at (10, 20) has its centre at (13, 577).
        const QPointF centre = to_item(p.x + radius, p.y + radius, height);
        for (int i = 0; i < vertices_per_particle; ++i) {
            const QPointF at = i == 0 ? centre : centre + rim()[i - 1];
            v[i].x = float(at.x());
            v[i].y = float(at.y());
            set_colour(v[i], p.color);
        }
        // The remainder closes the fan: for i = 7 the triangle is the centre, rim vertex first + 8
        // and again first + 1.
        for (quint32 i = 0; i < FireworksItem::rim_points; ++i) {
            *index++ = first;
            *index++ = first + 1 + i;
            *index++ = first + 1 + (i + 1) % FireworksItem::rim_points;
        }
        v += vertices_per_particle;
        first += vertices_per_particle;
    }
}

} // namespace

FireworksItem::FireworksItem(QQuickItem* parent)
    : QQuickItem(parent) {
    // Qt Quick calls updatePaintNode only for items that carry this flag.
    setFlag(ItemHasContents, true);
}

void FireworksItem::set_display(FireworksDisplay* display) {
    // A property the view writes.
    for_view([&] {
        if (display_ == display)
            return;
        disconnect(redraw_);
        display_ = display;
        if (display_) {
            redraw_ = connect(display_, &FireworksDisplay::changed, this, &QQuickItem::update);
            // A display discarded while shown leaves nothing behind.
            connect(display_, &QObject::destroyed, this, &QQuickItem::update);
        }
        // A new display does not know the item's size yet, and no geometry change need follow to
        // tell it.
        tell_area();
        update();
        emit display_changed();
    });
}

void FireworksItem::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    tell_area();
}

void FireworksItem::tell_area() {
    if (display_)
        display_->set_area(width(), height());
}

QSGNode* FireworksItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    static const std::vector<Particle> none;
    // Both branches are lvalues of the same type, so the reference binds without copying the
    // particles. The pointer turns null when the display is destroyed, and the empty list then
    // clears the drawing.
    const std::vector<Particle>& particles = display_ ? display_->particles() : none;
    // A window keeps its renderer: the node made first is of the kind it draws.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node =
            old ? static_cast<FireworksPainterNode*>(old) : new FireworksPainterNode(window());
        node->take(particles, size());
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }
    auto* node = old ? static_cast<QSGGeometryNode*>(old) : new_node();
    fill(*node->geometry(), particles, height());
    // The node and its geometry object are reused, so the renderer has to be told that the
    // contents changed.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace tolvar
