#include "plc/plc_endpoint.h"

#include "plc/mc_client.h"
#include "plc/plc_error.h"
#include "plc/plc_link.h"

namespace tolvar {
QString required_setting(const PlcConfig& config, const QString& key) {
    QString value = config.value(key);
    if (value.isEmpty())
        throw PlcError(QStringLiteral("missing PLC setting \"%1\"").arg(key).toStdString());
    return value;
}

QString endpoint_text(const QString& address, const QString& port) {
    return QStringLiteral("%1:%2").arg(address.contains(':') ? '[' + address + ']' : address, port);
}

QString Endpoint::text() const {
    return endpoint_text(address, QString::number(port));
}

Endpoint endpoint_of(const PlcConfig& config) {
    Endpoint endpoint;
    endpoint.address = required_setting(config, QStringLiteral("ip_address"));
    if (const QString fault = address_fault(endpoint.address); !fault.isEmpty())
        throw PlcError(fault.toStdString());
    const QString port = required_setting(config, QStringLiteral("port"));
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 0 || number > 65535)
        throw PlcError(QStringLiteral("PLC setting \"port\" is not a port number: \"%1\"")
                           .arg(port)
                           .toStdString());
    endpoint.port = static_cast<std::uint16_t>(number);
    return endpoint;
}

PlcLink& link_of(const Endpoint& endpoint) {
    return PlcLink::to(endpoint.address, endpoint.port);
}

void connect_client(McClient& client, const Endpoint& endpoint, std::stop_token stop) {
    client.connect(endpoint.address.toStdString(), endpoint.port, stop);
}

void write_bit(McClient& client, const Endpoint& endpoint, DeviceAddress device, bool value,
               std::stop_token stop) {
    const bool bits[] = {value};
    client.write_bits(device, bits, stop);
    link_of(endpoint).answered();
}

void write_word(McClient& client, const Endpoint& endpoint, DeviceAddress device,
                std::uint16_t value, std::stop_token stop) {
    const std::uint16_t words[] = {value};
    client.write_words(device, words, stop);
    link_of(endpoint).answered();
}

int read_word(McClient& client, const Endpoint& endpoint, DeviceAddress device,
              std::stop_token stop) {
    const int value = client.read_words(device, 1, stop).front();
    link_of(endpoint).answered();
    return value;
}

} // namespace tolvar
