#pragma once
// The station's one link to a PLC. Every exchange (status poll, program call, start pulse,
// prepare, the put-backs after a failure, the check's read) holds the link while its
// connection is open, so that at most one TCP connection to the PLC exists at any moment:
// a CPU port is often configured for one client, and a second one is refused.
//
// The link also keeps what the screens show of it: when the PLC last answered (any
// exchange counts, so that a poll kept waiting by a program call does not make the link
// look dead), and the bits that a failed sequence could not yet put back at rest.
#include <QString>
#include <QTime>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace tolvar {

// A bit that a sequence took from rest and has not yet put back.
struct PendingRelease {
    QString key;    // the plc.ini key: "sw"
    QString device; // "M104"
    bool rest = false;
    QTime since; // when the sequence set it away from rest
    QString why; // the failure that keeps it there
    int tries = 0;
};

class PlcLink {
public:
    using Clock = std::chrono::steady_clock;

    // The link to the PLC at `address`:`port`; one per PLC for the whole process.
    static PlcLink& to(const QString& address, std::uint16_t port);

    // Holding the link: the holder alone may have a connection open.
    class Hold {
    public:
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&&) = delete;
        ~Hold();

    private:
        friend class PlcLink;
        explicit Hold(PlcLink* link)
            : link_(link) {}
        PlcLink* link_;
    };

    // Waits until the link is free, or until `latest` has passed (nullopt then). A stop
    // request ends the wait with TaskInterrupted.
    std::optional<Hold> take(std::stop_token stop,
                             std::optional<Clock::time_point> latest = std::nullopt);

    // The PLC has answered an exchange.
    void answered();
    // When it last answered; nullopt before it ever did.
    std::optional<Clock::time_point> last_answer() const;

    // The bits waiting to be put back. The listener is told of every change, on the thread
    // of the sequence that made it.
    void set_pending(const PendingRelease& release);
    void clear_pending(const QString& device);
    std::vector<PendingRelease> pending() const;
    using Listener = std::function<void(const std::vector<PendingRelease>&)>;
    // Returns an id for remove_listener.
    int add_listener(Listener listener);
    void remove_listener(int id);

private:
    PlcLink() = default;
    void give_back();
    void tell_listeners();

    mutable std::mutex mutex_; // everything below but the listeners
    std::condition_variable_any free_;
    bool held_ = false;
    std::optional<Clock::time_point> last_answer_;
    std::vector<PendingRelease> pending_;
    // Held while listeners are told, so that one removed is never called afterwards.
    std::mutex listeners_mutex_;
    std::vector<std::pair<int, Listener>> listeners_;
    int next_listener_ = 0;
};

} // namespace tolvar
