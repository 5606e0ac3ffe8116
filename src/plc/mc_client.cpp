#include "plc/mc_client.h"

#include "plc/end_codes.h"
#include "plc/mc_frame.h"
#include "plc/plc_error.h"
#include "shell/interruptible_wait.h"

#include <asio.hpp>
#include <cerrno>
#include <string_view>

namespace tolvar {
namespace {

using Clock = std::chrono::steady_clock;

// How often a blocked operation looks at its stop token and deadline.
constexpr auto slice = std::chrono::milliseconds(20);

// Said after a time-out on a connection that the PLC accepted and never answered on.
constexpr const char* never_answered =
    ": the PLC accepted the connection but never answered. Likely causes: the port is set to "
    "ASCII code (the station speaks binary), no SLMP (MC protocol) connection is set up for "
    "this port in the CPU's parameters, or the port is locked with a remote password";

// What a wait for an answer is called in its failures.
constexpr const char* answer_wait = "PLC answer";

// Room for a whole answer of a poll's read in one receive call.
constexpr std::size_t receive_room = 512;

// The sockets never run an event loop: a wait is a blocking call of at most a slice or a
// poll() (select() on Windows) on the socket itself, through Asio's portable socket calls
// where its public synchronous calls offer no time-out. An Asio socket still needs an io_context to
// belong to; one for the process serves every connection, so that none is built per poll.
asio::io_context& socket_context() {
    static asio::io_context context;
    return context;
}

enum class Readiness { read, write, connect };

// Completion state shared with the resolver's handler: a handler that runs after the
// wait was given up still writes to live memory.
struct Resolved {
    bool done = false;
    asio::error_code error;
    asio::ip::tcp::resolver::results_type endpoints;
};

} // namespace

struct McClient::Impl {
    asio::ip::tcp::socket socket{socket_context()};
    // Bytes received and not yet taken as part of an answer; whatever is left over when the
    // next request is sent is discarded then.
    std::vector<std::uint8_t> received;
    // Whether anything came from the PLC on this connection: a port that accepts the
    // connection and never answers is set up otherwise than the station speaks.
    bool heard = false;

    // Never throws, as it runs on every failure path and in the destructor. Closing alone
    // ends the connection: no thread but this one uses the socket.
    void drop() noexcept {
        asio::error_code ignored;
        socket.close(ignored);
        received.clear();
        heard = false;
    }

    [[noreturn]] void fail(const std::string& why) {
        drop();
        throw PlcError(why);
    }

    // Throws, the connection dropped, once the deadline has passed or a stop is requested.
    void check_in(Clock::time_point deadline, const std::stop_token& stop, const char* what) {
        if (stop.stop_requested()) {
            drop();
            throw TaskInterrupted();
        }
        if (Clock::now() >= deadline)
            fail(std::string(what) + " timed out" +
                 (!heard && std::string_view(what) == answer_wait ? never_answered : ""));
    }

    // Returns once the socket is ready for `readiness`; a deadline or stop request drops
    // the connection and throws.
    void wait_until_ready(Readiness readiness, Clock::time_point deadline,
                          const std::stop_token& stop, const char* what) {
        namespace ops = asio::detail::socket_ops;
        for (;;) {
            check_in(deadline, stop, what);
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                std::min<Clock::duration>(slice, deadline - Clock::now()));
            const int ms = std::max(0, static_cast<int>(wait.count()));
            const auto handle = socket.native_handle();
            asio::error_code ec;
            int ready = 0;
            switch (readiness) {
            case Readiness::read:
                ready = ops::poll_read(handle, 0, ms, ec);
                break;
            case Readiness::write:
                ready = ops::poll_write(handle, 0, ms, ec);
                break;
            case Readiness::connect:
                ready = ops::poll_connect(handle, ms, ec);
                break;
            }
            if (ready > 0)
                return;
            if (ready < 0 && ec != asio::error::interrupted)
                fail(std::string(what) + " failed: " + ec.message());
        }
    }

    // One attempt on `endpoint`; the error it ends with (none: connected).
    asio::error_code connect_to(const asio::ip::tcp::endpoint& endpoint, Clock::time_point deadline,
                                const std::stop_token& stop) {
        namespace ops = asio::detail::socket_ops;
        asio::error_code ec;
        socket.open(endpoint.protocol(), ec);
        if (!ec)
            socket.non_blocking(true, ec);
        if (!ec)
            ops::connect(socket.native_handle(), endpoint.data(), endpoint.size(), ec);
        if (ec == asio::error::in_progress || ec == asio::error::would_block) {
            wait_until_ready(Readiness::connect, deadline, stop, "connecting to the PLC");
            int error = 0;
            std::size_t size = sizeof error;
            ec = {};
            if (ops::getsockopt(socket.native_handle(), 0, SOL_SOCKET, SO_ERROR, &error, &size,
                                ec) == 0)
                ec = asio::error_code(error, asio::error::get_system_category());
        }
        if (ec)
            drop();
        return ec;
    }

#if defined(_WIN32)
    // A blocking call that times out leaves a Windows socket unusable, so there each wait
    // is a poll before a non-blocking call. Both return what they moved, 0 after a slice
    // of waiting, and set `ec` on failure.
    void wait_in_calls() {}

    std::size_t send_some(std::span<const std::uint8_t> bytes, Clock::time_point deadline,
                          const std::stop_token& stop, asio::error_code& ec) {
        const std::size_t sent = socket.write_some(asio::buffer(bytes.data(), bytes.size()), ec);
        if (ec == asio::error::would_block) {
            ec = {};
            wait_until_ready(Readiness::write, deadline, stop, "sending to the PLC");
        }
        return sent;
    }

    // What is there to read without waiting; would_block reads as nothing.
    std::size_t receive_now(std::span<std::uint8_t> into, asio::error_code& ec) {
        const std::size_t got = socket.read_some(asio::buffer(into.data(), into.size()), ec);
        if (ec == asio::error::would_block)
            ec = {};
        return got;
    }

    std::size_t receive_some(std::span<std::uint8_t> into, Clock::time_point deadline,
                             const std::stop_token& stop, asio::error_code& ec) {
        wait_until_ready(Readiness::read, deadline, stop, answer_wait);
        const std::size_t got = socket.read_some(asio::buffer(into.data(), into.size()), ec);
        if (ec == asio::error::would_block)
            ec = {};
        return got;
    }
#else
    // Elsewhere the connected socket blocks in its calls for at most a slice, so that a
    // read is one call, as a plain blocking read is, and still sees a stop request and its
    // deadline every slice.
    void wait_in_calls() {
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(slice).count();
        const timeval most{0, static_cast<suseconds_t>(us)};
        const int handle = socket.native_handle();
        asio::error_code ec;
        socket.non_blocking(false, ec);
        if (!ec && (::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most) != 0 ||
                    ::setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &most, sizeof most) != 0))
            ec = last_error();
        if (ec)
            fail("connecting to the PLC failed: " + ec.message());
    }

    static asio::error_code last_error() {
        return {errno, asio::error::get_system_category()};
    }

    static bool gave_up_a_slice() {
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }

    std::size_t send_some(std::span<const std::uint8_t> bytes, Clock::time_point deadline,
                          const std::stop_token& stop, asio::error_code& ec) {
#if defined(MSG_NOSIGNAL)
        const int flags = MSG_NOSIGNAL; // a closed peer fails the call, not the process
#else
        const int flags = 0;
#endif
        const ssize_t sent = ::send(socket.native_handle(), bytes.data(), bytes.size(), flags);
        if (sent >= 0)
            return static_cast<std::size_t>(sent);
        if (gave_up_a_slice())
            check_in(deadline, stop, "sending to the PLC");
        else
            ec = last_error();
        return 0;
    }

    // What is there to read without waiting.
    std::size_t receive_now(std::span<std::uint8_t> into, asio::error_code& ec) {
        const ssize_t got = ::recv(socket.native_handle(), into.data(), into.size(), MSG_DONTWAIT);
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got == 0)
            ec = asio::error::eof;
        else if (!gave_up_a_slice())
            ec = last_error();
        return 0;
    }

    std::size_t receive_some(std::span<std::uint8_t> into, Clock::time_point deadline,
                             const std::stop_token& stop, asio::error_code& ec) {
        check_in(deadline, stop, answer_wait);
        const ssize_t got = ::recv(socket.native_handle(), into.data(), into.size(), 0);
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got == 0)
            ec = asio::error::eof;
        else if (!gave_up_a_slice())
            ec = last_error();
        return 0;
    }
#endif

    // Bytes that arrived before the request they would answer was sent (a late answer to
    // an earlier request, a peer's noise) are no answer to it: they go before it is sent.
    void discard_unasked() {
        received.clear();
        std::uint8_t scratch[receive_room];
        for (;;) {
            asio::error_code ec;
            const std::size_t got = receive_now(scratch, ec);
            if (ec == asio::error::eof)
                fail("connection closed by the PLC");
            if (ec || got == 0)
                return;
        }
    }

    void send_all(std::span<const std::uint8_t> bytes, Clock::time_point deadline,
                  const std::stop_token& stop) {
        while (!bytes.empty()) {
            asio::error_code ec;
            bytes = bytes.subspan(send_some(bytes, deadline, stop, ec));
            if (ec)
                fail("sending to the PLC failed: " + ec.message());
        }
    }

    // Receives until at least `size` bytes are at hand: TCP may deliver an answer in pieces.
    void receive_at_least(std::size_t size, Clock::time_point deadline,
                          const std::stop_token& stop) {
        while (received.size() < size) {
            const std::size_t had = received.size();
            received.resize(std::max(size, had + receive_room));
            asio::error_code ec;
            const std::size_t got =
                receive_some(std::span(received).subspan(had), deadline, stop, ec);
            received.resize(had + got);
            heard = heard || got > 0;
            if (!ec)
                continue;
            if (ec == asio::error::eof || ec == asio::error::connection_reset)
                fail("connection closed by the PLC");
            fail("receiving from the PLC failed: " + ec.message());
        }
    }
};

namespace {

// A numeric address as it is; a host name through the resolver, whose wait has no socket
// to poll and so runs an event loop of its own (only for names, never for an address).
asio::ip::tcp::resolver::results_type endpoints_of(const std::string& host, std::uint16_t port,
                                                   Clock::time_point deadline,
                                                   const std::stop_token& stop) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec)
        return asio::ip::tcp::resolver::results_type::create(asio::ip::tcp::endpoint(address, port),
                                                             host, std::to_string(port));
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    auto resolved = std::make_shared<Resolved>();
    resolver.async_resolve(host, std::to_string(port), [resolved](asio::error_code e, auto found) {
        resolved->done = true;
        resolved->error = e;
        resolved->endpoints = std::move(found);
    });
    while (!resolved->done) {
        if (stop.stop_requested())
            throw TaskInterrupted();
        const auto now = Clock::now();
        if (now >= deadline)
            throw PlcError("resolving the PLC address timed out");
        io.restart();
        io.run_for(std::min<Clock::duration>(slice, deadline - now));
    }
    if (resolved->error)
        throw PlcError("cannot resolve PLC address " + host + ": " + resolved->error.message());
    return resolved->endpoints;
}

} // namespace

std::vector<std::string> resolve_host(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds timeout, std::stop_token stop) {
    std::vector<std::string> addresses;
    for (const auto& entry : endpoints_of(host, port, Clock::now() + timeout, stop))
        addresses.push_back(entry.endpoint().address().to_string());
    return addresses;
}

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
    asio::error_code ec = asio::error::host_not_found;
    for (const auto& entry : endpoints_of(host, port, deadline, stop)) {
        ec = impl_->connect_to(entry.endpoint(), deadline, stop);
        if (!ec)
            break;
    }
    if (ec)
        throw PlcError("cannot connect to the PLC at " + host + ":" + std::to_string(port) + ": " +
                       ec.message());
    impl_->wait_in_calls();
    impl_->socket.set_option(asio::ip::tcp::no_delay(true), ec);
}

std::vector<std::uint8_t> McClient::exchange(const std::vector<std::uint8_t>& request,
                                             std::uint16_t serial, std::stop_token stop) {
    if (!is_open())
        throw PlcError("not connected to the PLC");
    const auto deadline = Clock::now() + options_.answer_timeout;
    impl_->discard_unasked();
    impl_->send_all(request, deadline, stop);
    // Header first, then exactly the length it announces.
    impl_->receive_at_least(mc::header_size, deadline, stop);
    std::size_t length = 0;
    try {
        length = mc::check_answer_header(std::span(impl_->received).first(mc::header_size), serial);
    } catch (const PlcError&) {
        impl_->drop(); // the stream is out of step; nothing after this can be trusted
        throw;
    }
    impl_->receive_at_least(mc::header_size + length, deadline, stop);
    const auto begin = impl_->received.begin();
    std::vector<std::uint8_t> body(begin + mc::header_size, begin + mc::header_size + length);
    impl_->received.erase(begin, begin + mc::header_size + length);
    return body;
}

// The checks of an answer's body: a failure closes the connection, and an end code is
// told with its meaning and the device asked.
template <class Check>
auto McClient::checked(DeviceAddress head, const std::vector<std::uint8_t>& body, Check&& check) {
    try {
        return check(body);
    } catch (const PlcRefused& e) {
        close();
        throw PlcRefused(end_code_failure(e.end_code, device_text(head)).toStdString(), e.end_code);
    } catch (const PlcError&) {
        close();
        throw;
    }
}

std::vector<std::uint16_t> McClient::read_words(DeviceAddress head, std::uint16_t points,
                                                std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(
        mc::encode_read_words(serial, options_.monitoring_timer, head, points), serial, stop);
    return checked(head, body,
                   [points](const auto& b) { return mc::read_words_from_body(b, points); });
}

std::vector<bool> McClient::read_bits(DeviceAddress head, std::uint16_t points,
                                      std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(
        mc::encode_read_bits(serial, options_.monitoring_timer, head, points), serial, stop);
    return checked(head, body,
                   [points](const auto& b) { return mc::read_bits_from_body(b, points); });
}

void McClient::write_bits(DeviceAddress head, std::span<const bool> bits, std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(mc::encode_write_bits(serial, options_.monitoring_timer, head, bits),
                               serial, stop);
    checked(head, body, [](const auto& b) { mc::check_write_body(b); });
}

void McClient::write_words(DeviceAddress head, std::span<const std::uint16_t> words,
                           std::stop_token stop) {
    const auto serial = next_serial();
    const auto body = exchange(
        mc::encode_write_words(serial, options_.monitoring_timer, head, words), serial, stop);
    checked(head, body, [](const auto& b) { mc::check_write_body(b); });
}

} // namespace tolvar
