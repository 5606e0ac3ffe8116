#pragma once
// The PLC's address as plc.ini gives it, and the single exchanges of the device operations:
// each one that the PLC answers tells the PLC's link that it is alive.
#include "plc/device_name.h"
#include "plc/plc_settings.h"

#include <QString>
#include <cstdint>
#include <stop_token>

namespace tolvar {

class McClient;
class PlcLink;

struct Endpoint {
    QString address;
    std::uint16_t port = 0;
    // "192.168.3.39:5000", "[fd00::39]:5000".
    QString text() const;
};

// An address and port as the station prints them: an IPv6 address in brackets.
QString endpoint_text(const QString& address, const QString& port);

// The value of `key`; throws PlcError naming it when it is missing or empty.
QString required_setting(const PlcConfig& config, const QString& key);
// `ip_address` and `port`; throws PlcError naming the key that is missing or wrong (an
// address that cannot be one: address_fault()).
Endpoint endpoint_of(const PlcConfig& config);
PlcLink& link_of(const Endpoint& endpoint);

void connect_client(McClient& client, const Endpoint& endpoint, std::stop_token stop);
void write_bit(McClient& client, const Endpoint& endpoint, DeviceAddress device, bool value,
               std::stop_token stop);
void write_word(McClient& client, const Endpoint& endpoint, DeviceAddress device,
                std::uint16_t value, std::stop_token stop);
int read_word(McClient& client, const Endpoint& endpoint, DeviceAddress device,
              std::stop_token stop);

} // namespace tolvar
