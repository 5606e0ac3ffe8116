#include "plc/mc_client.h"

#include "plc/mc_frame.h"
#include "plc/plc_error.h"
#include "shell/interruptible_wait.h"

#include <asio.hpp>

namespace tolvar {
namespace {

using Clock = std::chrono::steady_clock;

// How often a blocked operation looks at its stop token and deadline.
constexpr auto slice = std::chrono::milliseconds(20);

// Completion state shared with a handler: a handler that runs after its operation was
// given up (socket closed on time-out) still writes to live memory.
struct Completion {
    bool done = false;
    asio::error_code error;
    std::size_t bytes = 0;
};

} // namespace

struct McClient::Impl {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    asio::ip::tcp::resolver resolver{io};

    // Never throws, as it runs on every failure path and in the destructor: the socket calls
    // take an error_code, and the calls with no such form are guarded. Should one of those
    // fail, nothing is left to undo: a late handler only writes to its own shared
    // Completion, and every wait restarts the io_context first.
    void drop() noexcept {
        asio::error_code ignored;
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        try {
            resolver.cancel(); // may fail to allocate
            // Let the aborted handlers finish now, so none is left over for the next run.
            io.restart();
            io.poll(); // has no error_code form: it reports by throwing
        } catch (...) {
        }
    }

    // Runs the io_context until `c` completes; a deadline or stop request drops the
    // connection and throws.
    void await(const std::shared_ptr<Completion>& c, Clock::time_point deadline,
               std::stop_token stop, const char* what) {
        while (!c->done) {
            if (stop.stop_requested()) {
                drop();
                throw TaskInterrupted();
            }
            const auto now = Clock::now();
            if (now >= deadline) {
                drop();
                throw PlcError(std::string(what) + " timed out");
            }
            io.restart();
            io.run_for(std::min<Clock::duration>(slice, deadline - now));
        }
    }

    void read_exactly(std::uint8_t* into, std::size_t size, Clock::time_point deadline,
                      std::stop_token stop) {
        auto c = std::make_shared<Completion>();
        asio::async_read(socket, asio::buffer(into, size), [c](asio::error_code ec, std::size_t n) {
            c->done = true;
            c->error = ec;
            c->bytes = n;
        });
        await(c, deadline, stop, "PLC answer");
        if (c->error) {
            drop();
            if (c->error == asio::error::eof || c->error == asio::error::connection_reset)
                throw PlcError("connection closed by the PLC");
            throw PlcError("receiving from the PLC failed: " + c->error.message());
        }
    }
};

McClient::McClient(McClientOptions options)
    : options_(options)
    , impl_(std::make_unique<Impl>()) {}

McClient::~McClient() {
    close();
}

bool McClient::is_open() const {
    return impl_->socket.is_open();
}

void McClient::close() noexcept {
    impl_->drop();
}

std::uint16_t McClient::next_serial() {
    return ++serial_;
}

void McClient::connect(const std::string& host, std::uint16_t port, std::stop_token stop) {
    close();
    const auto deadline = Clock::now() + options_.connect_timeout;
    asio::ip::tcp::resolver::results_type endpoints;
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoints = asio::ip::tcp::resolver::results_type::create(
            asio::ip::tcp::endpoint(address, port), host, std::to_string(port));
    } else {
        auto c = std::make_shared<Completion>();
        auto results = std::make_shared<asio::ip::tcp::resolver::results_type>();
        impl_->resolver.async_resolve(host, std::to_string(port),
                                      [c, results](asio::error_code e, auto found) {
                                          c->done = true;
                                          c->error = e;
                                          *results = std::move(found);
                                      });
        impl_->await(c, deadline, stop, "resolving the PLC address");
        if (c->error)
            throw PlcError("cannot resolve PLC address " + host + ": " + c->error.message());
        endpoints = *results;
    }
    auto c = std::make_shared<Completion>();
    asio::async_connect(impl_->socket, endpoints, [c](asio::error_code e, const auto&) {
        c->done = true;
        c->error = e;
    });
    impl_->await(c, deadline, stop, "connecting to the PLC");
    if (c->error) {
        impl_->drop();
        throw PlcError("cannot connect to the PLC at " + host + ":" + std::to_string(port) + ": " +
                       c->error.message());
    }
    impl_->socket.set_option(asio::ip::tcp::no_delay(true), ec);
}

std::vector<std::uint8_t> McClient::exchange(const std::vector<std::uint8_t>& request,
                                             std::uint16_t serial, std::stop_token stop) {
    if (!is_open())
        throw PlcError("not connected to the PLC");
    const auto deadline = Clock::now() + options_.answer_timeout;
    auto sent = std::make_shared<Completion>();
    asio::async_write(impl_->socket, asio::buffer(request),
                      [sent](asio::error_code e, std::size_t) {
                          sent->done = true;
                          sent->error = e;
                      });
    impl_->await(sent, deadline, stop, "sending to the PLC");
    if (sent->error) {
        impl_->drop();
        throw PlcError("sending to the PLC failed: " + sent->error.message());
    }
    // Header first, then exactly the length it announces: TCP may deliver either in pieces.
    std::uint8_t header[mc::header_size];
    impl_->read_exactly(header, sizeof header, deadline, stop);
    std::size_t length = 0;
    try {
        length = mc::check_answer_header(header, serial);
    } catch (const PlcError&) {
        impl_->drop(); // the stream is out of step; nothing after this can be trusted
        throw;
    }
    std::vector<std::uint8_t> body(length);
    impl_->read_exactly(body.data(), body.size(), deadline, stop);
    return body;
}

std::vector<std::uint16_t> McClient::read_words(DeviceAddress head, std::uint16_t points,
                                                std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(
        mc::encode_read_words(serial, options_.monitoring_timer, head, points), serial, stop);
    try {
        return mc::read_words_from_body(body, points);
    } catch (const PlcError&) {
        close();
        throw;
    }
}

void McClient::write_bits(DeviceAddress head, std::span<const bool> bits, std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(mc::encode_write_bits(serial, options_.monitoring_timer, head, bits),
                               serial, stop);
    try {
        mc::check_write_body(body);
    } catch (const PlcError&) {
        close();
        throw;
    }
}

void McClient::write_words(DeviceAddress head, std::span<const std::uint16_t> words,
                           std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(
        mc::encode_write_words(serial, options_.monitoring_timer, head, words), serial, stop);
    try {
        mc::check_write_body(body);
    } catch (const PlcError&) {
        close();
        throw;
    }
}

} // namespace tolvar
