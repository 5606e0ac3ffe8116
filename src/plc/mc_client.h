#pragma once
// A blocking MC protocol client for one PLC connection, on standalone Asio. Every wait is
// bounded by a time-out and cut short by a stop request (TaskInterrupted), and any failure
// closes the connection: after a time-out a late answer could otherwise be read as the
// answer to the next request. A wait is a poll on the socket itself, so that a status poll
// costs about the system calls of plain blocking ones: no event loop is built or run per
// connection (only a host name's resolution has one).
#include "plc/device_name.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tolvar {

struct McClientOptions {
    std::chrono::milliseconds connect_timeout{3000};
    // Longer than the monitoring timer, so that the PLC's own time-out end code arrives
    // before the station gives up on the answer.
    std::chrono::milliseconds answer_timeout{5000};
    std::uint16_t monitoring_timer = 0x0010; // units of 250 ms: 4 s
};

// The addresses `host` resolves to, as text (an address stands for itself), within
// `timeout`; throws PlcError with the resolver's reason.
std::vector<std::string> resolve_host(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds timeout, std::stop_token stop = {});

class McClient {
public:
    explicit McClient(McClientOptions options = {});
    ~McClient();
    McClient(const McClient&) = delete;
    McClient& operator=(const McClient&) = delete;

    // Connects to an IPv4/IPv6 address or host name; closes a previous connection first.
    void connect(const std::string& host, std::uint16_t port, std::stop_token stop = {});
    bool is_open() const;
    // Harmless when nothing is open.
    void close() noexcept;

    // An end code throws PlcRefused naming the code's meaning and the head device
    // (end_code_failure()).
    std::vector<std::uint16_t> read_words(DeviceAddress head, std::uint16_t points,
                                          std::stop_token stop = {});
    std::vector<bool> read_bits(DeviceAddress head, std::uint16_t points,
                                std::stop_token stop = {});
    void write_bits(DeviceAddress head, std::span<const bool> bits, std::stop_token stop = {});
    void write_words(DeviceAddress head, std::span<const std::uint16_t> words,
                     std::stop_token stop = {});

private:
    struct Impl;
    std::vector<std::uint8_t> exchange(const std::vector<std::uint8_t>& request,
                                       std::uint16_t serial, std::stop_token stop);
    std::uint16_t next_serial();
    template <class Check>
    auto checked(DeviceAddress head, const std::vector<std::uint8_t>& body, Check&& check);

    McClientOptions options_;
    std::uint16_t serial_ = 0;
    std::unique_ptr<Impl> impl_;
};

} // namespace tolvar
