/*
 * Puts a sequence's bits back by working from the tail of a list that holds at most one entry per
 * device. put_back() runs the retry loop, and each pass through try_once() takes the link,
 * connects and removes entries as their writes return, so the list is what the next pass still has
 * to do. Between passes report_waiting() hands the leftovers to the link.
 */
#include "plc/bit_releases.h"

#include "plc/device_operations.h"
#include "plc/mc_client.h"
#include "plc/plc_link.h"
#include "shell/diagnostics.h"
#include "shell/interruptible_wait.h"

#include <algorithm>
#include <chrono>

namespace tolvar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A put-back may hold up a failing sequence (and a closing station) only briefly per try.
const McClientOptions release_options{1000ms, 1000ms, 0x0004};

// Doubles from 250 ms: tries 0, 1, 2 and 3 give 250, 500, 1000 and 2000 ms. Limiting the shift to
// 4 keeps the product from overflowing, however long the retries go on.
std::chrono::milliseconds backoff(int tries) {
    return std::min<std::chrono::milliseconds>(2000ms, 250ms * (1 << std::min(tries, 4)));
}

} // namespace

// Dropping an older entry first keeps one per device, and the new one goes to the end, where the
// put-back starts.
void BitReleases::arm(const QString& key, const QString& device, bool rest) {
    disarm(device);
    armed_.push_back({key, device, rest, QTime::currentTime()});
}

void BitReleases::disarm(const QString& device) {
    std::erase_if(armed_, [&](const Armed& a) { return a.device == device; });
}

QString BitReleases::try_once(std::optional<Clock::time_point> latest) {
    PlcLink& link = link_of(endpoint_);
    try {
        std::optional<PlcLink::Hold> hold = link.take({}, latest);
        if (!hold)
            return QStringLiteral("the PLC link stayed busy");
        McClient client(release_options);
        connect_client(client, endpoint_, {});
        while (!armed_.empty()) {
            // A copy, because the entry is popped before its texts are used below. The pop follows
            // the write, so a write that throws leaves this bit and the earlier ones armed for the
            // next try.
            const Armed bit = armed_.back();
            write_bit(client, endpoint_, parse_device_name(bit.device), bit.rest, {});
            armed_.pop_back();
            diag(latest ? QStringLiteral("Stopping: %1 = %2").arg(bit.device).arg(int(bit.rest))
                        : QStringLiteral("PLC: %1 (%2) back at %3")
                              .arg(bit.device, bit.key)
                              .arg(int(bit.rest)));
            link.clear_pending(bit.device);
        }
        client.close();
        return QString();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

void BitReleases::report_waiting(const QString& why, int tries) {
    PlcLink& link = link_of(endpoint_);
    for (const Armed& bit : armed_) {
        if (tries == 1)
            diag(QStringLiteral("PLC: %1 (%2) left at %3 since %4: %5; retrying")
                     .arg(bit.device, bit.key)
                     .arg(int(!bit.rest))
                     .arg(bit.since.toString(QStringLiteral("HH:mm:ss")), why));
        link.set_pending({bit.key, bit.device, bit.rest, bit.since, why, tries});
    }
}

void BitReleases::put_back(const QString& why, std::stop_token stop) noexcept {
    if (armed_.empty())
        return;
    try {
        std::optional<Clock::time_point> give_up;
        QString failure = why;
        for (int tries = 0;; ++tries) {
            // Set once, when a stop is first seen, so later passes cannot extend the deadline. The
            // check below comes after try_once(), so at least one try is made.
            if (!give_up && stop.stop_requested())
                give_up = Clock::now() + close_release_time;
            if (tries > 0)
                report_waiting(failure, tries);
            failure = try_once(give_up);
            if (failure.isEmpty())
                return;
            if (give_up && Clock::now() >= *give_up)
                break;
            const auto pause = backoff(tries);
            if (give_up)
                wait_for({}, std::min<Clock::duration>(pause, *give_up - Clock::now()));
            else
                wait_for(stop, pause);
        }
        for (const Armed& bit : armed_)
            diag(QStringLiteral("Stopping: %1 (%2) could not be put back to %3: %4")
                     .arg(bit.device, bit.key)
                     .arg(int(bit.rest))
                     .arg(failure));
    } catch (...) {
        // Nothing more can be done for the machine than what was tried.
    }
}

} // namespace tolvar
