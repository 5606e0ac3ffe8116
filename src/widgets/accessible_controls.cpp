/*
 * Describes the station's buttons to assistive tools and reports when their enabled state changes.
 * Once the factory is installed, Qt asks it for an interface to an object, and items marked
 * stationControl get a ControlInterface. That interface stores no state of its own: each answer is
 * read from the item, or from its attached Accessible object, when a tool asks. enabled_changed
 * therefore only has to prompt the tools to ask again.
 */
#include "widgets/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace tolvar {
namespace {

// The attached Accessible object of `item` (its name, role and description), if any.
QObject* accessible_attached(const QQuickItem* item) {
    // Looked for by class name among the direct children, as the class is private to Qt Quick.
    for (QObject* child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

// One of the station's buttons: everything Qt Quick tells of it, and its enabled state.
class ControlInterface : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ControlInterface(QQuickItem* item)
        : QAccessibleObject(item) {}

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item()->window(); }

    // The nearest item that assistive tools know, or the window.
    QAccessibleInterface* parent() const override {
        QQuickItem* ancestor = item()->parentItem();
        const QQuickItem* content = item()->window() ? item()->window()->contentItem() : nullptr;
        // Items without an Accessible object are passed over, and the content item stands for the
        // window. A button in a plain row inside a pane that has one gets the pane as its parent;
        // without the pane, the window.
        while (ancestor && ancestor != content && !accessible_attached(ancestor))
            ancestor = ancestor->parentItem();
        if (!ancestor || ancestor == content)
            return item()->window() ? QAccessible::queryAccessibleInterface(item()->window())
                                    : nullptr;
        return QAccessible::queryAccessibleInterface(ancestor);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text type) const override {
        const QObject* attached = accessible_attached(item());
        if (!attached)
            return QString();
        if (type == QAccessible::Name)
            return attached->property("name").toString();
        if (type == QAccessible::Description)
            return attached->property("description").toString();
        return QString();
    }

    QAccessible::Role role() const override {
        const QObject* attached = accessible_attached(item());
        return attached ? QAccessible::Role(attached->property("role").toInt())
                        : QAccessible::Button;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const QQuickItem* i = item();
        // isVisible and isEnabled already take the item's ancestors into account; the opacity is
        // the item's own.
        state.invisible = !i->window() || !i->window()->isVisible() || !i->isVisible() ||
                          qFuzzyIsNull(i->opacity());
        state.disabled = !i->isEnabled();
        state.focusable = i->activeFocusOnTab();
        state.focused = i->hasActiveFocus();
        state.pressed = i->property("pressed").toBool();
        return state;
    }

    QRect rect() const override {
        const QQuickItem* i = item();
        if (!i->window() || !i->isVisible() || qFuzzyIsNull(i->opacity()))
            return QRect();
        const QPoint at = i->window()->mapToGlobal(i->mapToScene(QPointF(0, 0)).toPoint());
        // The size is cut to whole pixels, so a width of 99.6 gives 99, while the position is
        // rounded.
        return QRect(at, QSize(int(i->width()), int(i->height())));
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override {
        return item()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& action) override {
        // Checked again, since a tool may act on action names it got while the button was enabled.
        // The item needs a clicked signal that takes no arguments.
        if (action == pressAction() && item()->isEnabled())
            QMetaObject::invokeMethod(item(), "clicked");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* control_interface(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // An object without the property reads as false; nullptr lets Qt go on to the other factories.
    if (!item || !item->property("stationControl").toBool())
        return nullptr;
    return new ControlInterface(item);
}

} // namespace

void install_accessible_controls() {
    QAccessible::installFactory(&control_interface);
}

void AccessibleState::enabled_changed(QQuickItem* item) const {
    if (!item || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    // The flags say which states changed, not their new values. Disabled is set here for a button
    // that was just enabled too; the tool then gets false from state().
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tolvar
