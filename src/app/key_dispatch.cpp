#include "app/key_dispatch.h"

#include <algorithm>

namespace tolvar {

void KeyDispatch::add(QObject* owner, KeyHandler handler) {
    const std::uint64_t id = next_id_++;
    handlers_.push_back({id, owner, std::move(handler)});
    connect(owner, &QObject::destroyed, this, [this, id] { remove(id); });
}

void KeyDispatch::remove(std::uint64_t id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
}

bool KeyDispatch::dispatch(const KeyPress& press) {
    // A handler may add or remove handlers (a dialog it opens, an image it replaces): ask
    // the ones there were when the key came, as long as their owner still lives.
    const std::vector<Entry> asked = handlers_;
    bool handled = false;
    for (auto it = asked.rbegin(); it != asked.rend(); ++it)
        if (it->owner)
            handled = it->handler(press) || handled;
    return handled;
}

} // namespace tolvar
