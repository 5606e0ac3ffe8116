#pragma once
// The bits that one sequence has taken away from their resting value. When the sequence
// fails, or a stop of the station cuts it short, each goes back to rest, latest first, on
// a fresh connection with short time-outs, and is tried again (backing off to 2 s between
// tries) until the PLC has acknowledged it: a switch is never left pressed, the machine
// never left in manual mode, and the next pulse starts from rest. A closing station tries
// for close_release_time and then says what it could not put back. While a bit waits, the
// PLC's link lists it, so that the screens can say so.
#include "plc/plc_endpoint.h"
#include "plc/plc_error.h"

#include <QString>
#include <QTime>
#include <chrono>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace tolvar {

class BitReleases {
public:
    explicit BitReleases(Endpoint endpoint)
        : endpoint_(std::move(endpoint)) {}

    // Runs `write`, which takes `device` (the setting `key`) away from `rest`; from then on
    // the bit is put back should the sequence fail, unless the PLC refused the write (an end
    // code: it carried out nothing).
    template <class Write>
    void take_from_rest(const QString& key, const QString& device, bool rest, Write&& write) {
        arm(key, device, rest);
        try {
            write();
        } catch (const PlcRefused&) {
            disarm(device);
            throw;
        }
    }
    // After the write that puts it back.
    void disarm(const QString& device);

    // Runs `body`; a failure or stop request that ends it puts the armed bits back first,
    // then passes on.
    template <class Body> void guard(std::stop_token stop, Body&& body) {
        try {
            body();
        } catch (const std::exception& failure) {
            put_back(QString::fromUtf8(failure.what()), stop);
            throw;
        }
    }

private:
    void arm(const QString& key, const QString& device, bool rest);

    struct Armed {
        QString key;
        QString device;
        bool rest;
        QTime since;
    };

    void put_back(const QString& why, std::stop_token stop) noexcept;
    // One try on one connection; what failed it, empty when every bit is back. `latest`:
    // the station is closing and gives up then.
    QString try_once(std::optional<std::chrono::steady_clock::time_point> latest);
    void report_waiting(const QString& why, int tries);

    Endpoint endpoint_;
    std::vector<Armed> armed_;
};

} // namespace tolvar
