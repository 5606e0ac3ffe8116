#include "plc/plc_link.h"

#include "shell/interruptible_wait.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tolvar {

PlcLink& PlcLink::to(const QString& address, std::uint16_t port) {
    // Never freed: sequences and polls of a closing station may still use a link.
    static std::mutex registry_mutex;
    static auto* registry = new std::map<std::pair<QString, std::uint16_t>, PlcLink*>();
    std::lock_guard lock(registry_mutex);
    PlcLink*& link = (*registry)[{address.trimmed().toLower(), port}];
    if (!link)
        link = new PlcLink();
    return *link;
}

PlcLink::Hold::Hold(Hold&& other) noexcept
    : link_(std::exchange(other.link_, nullptr)) {}

PlcLink::Hold::~Hold() {
    if (link_)
        link_->give_back();
}

std::optional<PlcLink::Hold> PlcLink::take(std::stop_token stop,
                                           std::optional<Clock::time_point> latest) {
    std::unique_lock lock(mutex_);
    const auto is_free = [this] { return !held_; };
    bool got = false;
    if (latest)
        got = free_.wait_until(lock, stop, *latest, is_free);
    else
        got = free_.wait(lock, stop, is_free);
    if (!got && stop.stop_requested())
        throw TaskInterrupted();
    if (!got)
        return std::nullopt;
    held_ = true;
    return Hold(this);
}

void PlcLink::give_back() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    free_.notify_one();
}

void PlcLink::answered() {
    std::lock_guard lock(mutex_);
    last_answer_ = Clock::now();
}

std::optional<PlcLink::Clock::time_point> PlcLink::last_answer() const {
    std::lock_guard lock(mutex_);
    return last_answer_;
}

void PlcLink::set_pending(const PendingRelease& release) {
    {
        std::lock_guard lock(mutex_);
        auto same = std::find_if(pending_.begin(), pending_.end(), [&](const PendingRelease& p) {
            return p.device == release.device;
        });
        if (same != pending_.end())
            *same = release;
        else
            pending_.push_back(release);
    }
    tell_listeners();
}

void PlcLink::clear_pending(const QString& device) {
    {
        std::lock_guard lock(mutex_);
        const auto removed =
            std::erase_if(pending_, [&](const PendingRelease& p) { return p.device == device; });
        if (removed == 0)
            return;
    }
    tell_listeners();
}

std::vector<PendingRelease> PlcLink::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

int PlcLink::add_listener(Listener listener) {
    std::lock_guard lock(listeners_mutex_);
    listeners_.emplace_back(++next_listener_, std::move(listener));
    return next_listener_;
}

void PlcLink::remove_listener(int id) {
    std::lock_guard lock(listeners_mutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void PlcLink::tell_listeners() {
    const std::vector<PendingRelease> now = pending();
    std::lock_guard lock(listeners_mutex_);
    for (const auto& [id, listener] : listeners_)
        listener(now);
}

} // namespace tolvar
