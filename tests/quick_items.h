#pragma once
// Finding the layouts' items as a test sees them. Popups draw their items on the window's
// overlay, outside the object tree of the screens, so these walk the item tree.
#include <QList>
#include <QQuickItem>
#include <QString>

namespace tolvar::testing {

inline QQuickItem* find_item(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = find_item(child, name))
            return found;
    }
    return nullptr;
}

// Every item below `root`, depth first.
inline void all_items(QQuickItem* root, QList<QQuickItem*>& items) {
    for (QQuickItem* child : root->childItems()) {
        items << child;
        all_items(child, items);
    }
}

// The name given to `item` with the attached property Accessible.name, if any.
inline QString accessible_name(const QQuickItem* item) {
    for (const QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property("name").toString();
    return QString();
}

} // namespace tolvar::testing
