#pragma once
// The window's key handlers. Each handler has an owner and leaves when its owner is
// destroyed, so that a marked image or a celebration that listened for keys stops being
// asked once it is gone. The latest handler is asked first, and every handler is asked:
// a key counts as handled when any of them handled it. UI thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace tolvar {

class KeyDispatch : public QObject {
public:
    using KeyHandler =
        std::function<bool(int key, const QString& codepoint, const QStringList& modifiers)>;

    explicit KeyDispatch(QObject* parent = nullptr)
        : QObject(parent) {}

    // Adds `handler`; it leaves when `owner` is destroyed.
    void add(QObject* owner, KeyHandler handler);
    bool dispatch(int key, const QString& codepoint, const QStringList& modifiers);
    int handler_count() const { return int(handlers_.size()); }

private:
    struct Entry {
        std::uint64_t id;
        QPointer<QObject> owner;
        KeyHandler handler;
    };
    void remove(std::uint64_t id);

    std::vector<Entry> handlers_;
    std::uint64_t next_id_ = 0;
};

} // namespace tolvar
