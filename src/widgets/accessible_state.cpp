/*
 * Tells active assistive tools that an item's disabled and focusable states may have changed; the
 * flags name the states, not their values.
 */
#include "widgets/accessible_state.h"

#include <QAccessible>
#include <QQuickItem>

namespace tolvar {

void AccessibleState::enabled_changed(QQuickItem* item) const {
    if (!item || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace tolvar
