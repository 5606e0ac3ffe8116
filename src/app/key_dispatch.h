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

// Where the keyboard focus was when a key came: a key typed into a text field is the
// field's, a key typed elsewhere is the station's.
enum class KeyFocus {
    none,      // no text field (a button, a list, a dialog's frame, nothing)
    entry,     // the operator screen's program entry
    text_field // any other text field (a search, a path, a checkpoint number)
};

// One key as the station's handlers see it: its key code (13 Enter, 27 Escape, 273 Up,
// 274 Down, other keys by their character), the character typed and the modifiers' names.
struct KeyPress {
    int key = 0;
    QString codepoint{};
    QStringList modifiers{};
    KeyFocus focus = KeyFocus::none;

    bool ctrl() const { return modifiers.contains(QStringLiteral("ctrl")); }
};

class KeyDispatch : public QObject {
public:
    using KeyHandler = std::function<bool(const KeyPress& press)>;

    explicit KeyDispatch(QObject* parent = nullptr)
        : QObject(parent) {}

    // Adds `handler`; it leaves when `owner` is destroyed.
    void add(QObject* owner, KeyHandler handler);
    bool dispatch(const KeyPress& press);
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
