/*
 * Serves simulated PLC clients over TCP on one background thread and gives tests a locked view of
 * the state behind it. The acceptor starts a session for each admitted client; a session reads a
 * fixed header, then the body, has the request answered against the shared memory and machine
 * model, logs it and sends the answer as the current faults dictate. The next header is read only
 * once an answer is out, so requests on one connection never overlap. Callers on other threads
 * reach faults, memory, machine and log through the mutex, while sockets and the session list
 * belong to the server thread.
 */
#include "plc_simulator.h"

#include "hostile.h"
#include "request_handler.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <asio.hpp>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace tolvar::plcsim {

using asio::ip::tcp;

class Session;

struct PlcSimulator::Impl {
    explicit Impl(SimulatorOptions o)
        : options(std::move(o))
        , machine(options.device_names.isEmpty() ? default_device_names() : options.device_names,
                  options.machine, memory) {}

    SimulatorOptions options;
    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    std::thread thread;

    mutable std::mutex mutex; // everything below
    // Must stay declared before machine, as options must: members are initialised in declaration
    // order, and the machine's constructor is handed both.
    DeviceMemory memory;
    MachineModel machine;
    Faults faults;
    std::vector<LoggedRequest> log;
    int connections = 0;
    int refused = 0;
    int write_fault_in = 0; // counts down the writes to the one that meets write_fault
    WriteFault write_fault = WriteFault::drop;
    std::function<void(const LoggedRequest&)> listener;
    // Weak, so the list never keeps a session alive; the handlers of its pending operations own
    // it, and it ends when the last of them finishes without starting another.
    std::vector<std::weak_ptr<Session>> sessions; // server thread only

    void accept_next();
    // Server thread: whether a client beyond max_clients must be refused now.
    bool full();
};

namespace {

bool is_write(std::span<const std::uint8_t> body) {
    // The command is little-endian at offset 2, so bytes 01 14 read as 0x1401. The size test comes
    // first because a shorter body has no byte 3.
    return body.size() >= 4 && (body[2] | body[3] << 8) == 0x1401;
}

// Bytes that no MC answer starts with.
std::vector<std::uint8_t> garbage_answer() {
    return {0x47, 0x41, 0x52, 0x42, 0x41, 0x47, 0x45, 0x0d, 0x0a, 0xff, 0x00, 0x13, 0x37};
}

} // namespace

// One station connection: requests are answered in order, one at a time.
class Session : public std::enable_shared_from_this<Session> {
public:
    // The timer shares the socket's executor, so its handlers run on the server thread like the
    // socket's. The simulator is held by reference and must outlive the session.
    Session(PlcSimulator::Impl& sim, tcp::socket socket, int id)
        : sim_(sim)
        , socket_(std::move(socket))
        , timer_(socket_.get_executor())
        , id_(id)
        , random_(std::random_device{}() ^ static_cast<unsigned>(id)) {}

    // Whether the client has gone: its connection closed, or its end of it shut, as a CPU
    // notices a FIN before the SYN that follows it.
    bool gone() {
        if (!socket_.is_open())
            return true;
        std::uint8_t byte = 0;
        asio::error_code ec;
        // Without non-blocking mode the receive would hold up the whole server thread when an idle
        // client has sent nothing. Peeking leaves a waiting byte in place for the header read
        // already pending.
        socket_.non_blocking(true, ec);
        if (!ec)
            socket_.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, ec);
        asio::error_code ignored;
        socket_.non_blocking(false, ignored);
        // A byte waiting or nothing to read both mean the client is still there; an orderly end
        // arrives as an eof error and a broken link as another, and both close the session.
        if (!ec || ec == asio::error::would_block || ec == asio::error::try_again)
            return false;
        close();
        return true;
    }

    void read_header() {
        asio::async_read(socket_, asio::buffer(header_),
                         [self = shared_from_this()](asio::error_code ec, std::size_t) {
                             if (!ec)
                                 self->on_header();
                         });
    }

private:
    void on_header() {
        // Not a 4E binary request: a CPU port set to binary cannot answer it either.
        const std::size_t length = header_[11] | header_[12] << 8;
        // The length is little-endian in bytes 11 and 12: 0x0C, 0x00 announces 12 bytes. The limit
        // is checked before the resize, so a client cannot make the body grow past
        // max_request_length; exactly 8192 still passes.
        if (header_[0] != 0x54 || header_[1] != 0x00 || length > max_request_length)
            return close();
        body_.resize(length);
        asio::async_read(socket_, asio::buffer(body_),
                         [self = shared_from_this()](asio::error_code ec, std::size_t) {
                             if (!ec)
                                 self->on_body();
                         });
    }

    void on_body() {
        LoggedRequest entry;
        entry.connection = id_;
        std::function<void(const LoggedRequest&)> listener;
        std::optional<WriteFault> fault;
        {
            // One lock covers the fault snapshot, the answer and the log entry, so requests from
            // several connections are logged in the order they were carried out. The copy in
            // faults_ also governs how this answer is sent, even if set_faults is called
            // meanwhile.
            std::lock_guard lock(sim_.mutex);
            faults_ = sim_.faults;
            // Only writes count down, because is_write is tested first. After fail_write(3, ...)
            // three writes take the counter 3, 2, 1, 0 and the third meets the fault; at 0 the
            // test fails, so later writes are answered as usual.
            if (is_write(body_) && sim_.write_fault_in > 0 && --sim_.write_fault_in == 0)
                fault = sim_.write_fault;
            Faults faults = faults_;
            // Set in a local copy only, so the one refusal does not stay in faults_. The refused
            // answer then takes the normal sending path, delays and hostile behaviour included.
            if (fault == WriteFault::end_code)
                faults.end_code = end_point_count;
            answer_ = answer_request(header_, body_, faults, sim_.options.ranges, sim_.memory,
                                     sim_.machine, entry);
            sim_.log.push_back(entry);
            // Copied under the lock but called after it is released: the mutex is not recursive,
            // so a listener that calls log() or device() would otherwise deadlock.
            listener = sim_.listener;
        }
        if (listener)
            listener(entry);
        // A write fault takes precedence over hostile mode, and hostile mode over the delay,
        // half-frame and byte-wise switches, which it bypasses.
        if (fault && *fault != WriteFault::end_code)
            return meet(*fault);
        if (faults_.hostile)
            return misbehave();
        if (faults_.answer_delay.count() > 0) {
            timer_.expires_after(faults_.answer_delay);
            timer_.async_wait([self = shared_from_this()](asio::error_code ec) {
                if (!ec)
                    self->transmit();
            });
        } else {
            transmit();
        }
    }

    void transmit() {
        auto self = shared_from_this();
        if (faults_.close_mid_frame) {
            // The half is rounded down, so 15 bytes send 7. The session closes whether or not the
            // write succeeded.
            asio::async_write(socket_, asio::buffer(answer_.data(), answer_.size() / 2),
                              [self](asio::error_code, std::size_t) { self->close(); });
        } else if (faults_.byte_at_a_time) {
            send_byte(0);
        } else {
            asio::async_write(socket_, asio::buffer(answer_),
                              [self](asio::error_code ec, std::size_t) {
                                  if (!ec)
                                      self->read_header();
                              });
        }
    }

    // The one write that meets a fault, carried out already.
    void meet(WriteFault fault) {
        switch (fault) {
        case WriteFault::drop:
            return close();
        case WriteFault::stall:
            return swallow();
        case WriteFault::garbage:
        case WriteFault::end_code:
            break;
        }
        // The real answer is discarded, though the write has already changed the memory. The
        // connection stays usable and goes on to the next request.
        answer_ = garbage_answer();
        asio::async_write(socket_, asio::buffer(answer_),
                          [self = shared_from_this()](asio::error_code ec, std::size_t) {
                              if (!ec)
                                  self->read_header();
                          });
    }

    void misbehave() {
        HostileAnswer h = hostile_answer(std::move(answer_), random_);
        answer_ = std::move(h.bytes);
        auto self = shared_from_this();
        switch (h.kind) {
        case Hostility::reset: {
            asio::error_code ignored;
            // A linger time of zero makes close send a reset instead of an orderly FIN. The shared
            // close() is avoided here because its shutdown would send the FIN first.
            socket_.set_option(asio::socket_base::linger(true, 0), ignored);
            socket_.close(ignored);
            return;
        }
        case Hostility::silent:
            return swallow();
        case Hostility::truncated:
            asio::async_write(socket_, asio::buffer(answer_),
                              [self](asio::error_code, std::size_t) { self->close(); });
            return;
        default:
            // The remaining kinds differ only in their bytes and delay. The answer stays in the
            // member buffer because the write reads from it after this function has returned.
            timer_.expires_after(h.delay);
            timer_.async_wait([self](asio::error_code ec) {
                if (!ec)
                    asio::async_write(self->socket_, asio::buffer(self->answer_),
                                      [self](asio::error_code e, std::size_t) {
                                          if (!e)
                                              self->read_header();
                                      });
            });
        }
    }

    // Reads and drops whatever comes, answering nothing, until the peer closes.
    void swallow() {
        // The pending read keeps the session alive, so a stalled client still counts towards
        // max_clients until it goes.
        socket_.async_read_some(asio::buffer(body_scratch_),
                                [self = shared_from_this()](asio::error_code ec, std::size_t) {
                                    if (!ec)
                                        self->swallow();
                                });
    }

    // A pause between bytes so that each leaves as a segment of its own.
    void send_byte(std::size_t at) {
        auto self = shared_from_this();
        // For a 3-byte answer, calls with 0, 1 and 2 each send a byte and the call with 3 returns
        // to reading headers.
        if (at == answer_.size())
            return read_header();
        asio::async_write(socket_, asio::buffer(&answer_[at], 1),
                          [self, at](asio::error_code ec, std::size_t) {
                              if (ec)
                                  return;
                              self->timer_.expires_after(std::chrono::milliseconds(1));
                              self->timer_.async_wait([self, at](asio::error_code e) {
                                  if (!e)
                                      self->send_byte(at + 1);
                              });
                          });
    }

    void close() {
        // May be reached again after gone() has closed the socket. Closing makes pending
        // operations finish with an error, so their handlers stop and release the session.
        if (!socket_.is_open())
            return;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    PlcSimulator::Impl& sim_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    int id_;
    std::uint8_t header_[frame_header_size] = {};
    std::vector<std::uint8_t> body_;
    std::vector<std::uint8_t> answer_;
    Faults faults_;
    std::mt19937 random_;
    std::uint8_t body_scratch_[256] = {};
};

bool PlcSimulator::Impl::full() {
    if (options.max_clients <= 0)
        return false;
    // Departed clients are removed at the moment a new one arrives, so a client that disconnects
    // and reconnects at once gets its own place back.
    std::erase_if(sessions, [](const std::weak_ptr<Session>& w) {
        const auto session = w.lock();
        return !session || session->gone();
    });
    // The newcomer is not in the list yet: with max_clients 2, two live sessions refuse the third
    // connection.
    return static_cast<int>(sessions.size()) >= options.max_clients;
}

void PlcSimulator::Impl::accept_next() {
    acceptor->async_accept([this](asio::error_code ec, tcp::socket socket) {
        if (ec)
            return; // the acceptor was closed: stopping
        int id = 0;
        bool refuse = false;
        // Called before taking the mutex, as it touches only the session list and sockets, which
        // belong to this thread.
        const bool beyond = full();
        {
            std::lock_guard lock(mutex);
            id = ++connections;
            refuse = faults.refuse_connections;
            refused += beyond ? 1 : 0;
        }
        // Being beyond the limit wins over refuse_connections: it resets the connection and is
        // counted in refused, while the other closes in an orderly way and is not.
        if (beyond) {
            asio::error_code ignored;
            socket.set_option(asio::socket_base::linger(true, 0), ignored);
            socket.close(ignored);
        } else if (refuse) {
            asio::error_code ignored;
            socket.close(ignored);
        } else {
            // Turns off Nagle's algorithm, which could otherwise merge the single bytes of
            // byte_at_a_time into larger segments.
            socket.set_option(tcp::no_delay(true), ec);
            auto session = std::make_shared<Session>(*this, std::move(socket), id);
            sessions.push_back(session);
            // Starts the first read, whose handler takes over ownership; without it the session
            // would be destroyed at the end of this block.
            session->read_header();
        }
        accept_next();
    });
}

std::optional<QMap<QString, QString>> read_device_names(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Stays empty when the file has no plc section, which is not an error; the simulator then
    // falls back to the default names.
    QMap<QString, QString> names;
    bool in_plc = false;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            // The section name is case-sensitive, and any other header ends the section.
            in_plc = line.mid(1, line.size() - 2).trimmed() == QLatin1String("plc");
            continue;
        }
        // Splits at the first separator only, so "Start = M100" gives start and M100, and a later
        // ':' stays in the value. A line with nothing before the separator is skipped, and a
        // repeated key replaces the earlier one.
        const qsizetype split = line.indexOf(QRegularExpression("[=:]"));
        if (in_plc && split > 0)
            names.insert(line.left(split).trimmed().toLower(), line.mid(split + 1).trimmed());
    }
    return names;
}

PlcSimulator::PlcSimulator(SimulatorOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

PlcSimulator::~PlcSimulator() {
    stop();
}

void PlcSimulator::start() {
    // A second call while serving does nothing.
    if (impl_->thread.joinable())
        return;
    asio::error_code bad;
    // Parses literal addresses only; no name is looked up.
    const asio::ip::address address =
        asio::ip::make_address(impl_->options.listen_address.toStdString(), bad);
    if (bad)
        throw std::invalid_argument(
            QStringLiteral("listen address \"%1\" is not an IPv4 or IPv6 address")
                .arg(impl_->options.listen_address)
                .toStdString());
    impl_->acceptor.emplace(impl_->io);
    const tcp::endpoint endpoint(address, impl_->options.port);
    impl_->acceptor->open(endpoint.protocol());
    // Lets a restarted simulator bind a fixed port while old connections are still in TIME_WAIT on
    // systems where that would block it.
    impl_->acceptor->set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor->bind(endpoint);
    impl_->acceptor->listen();
    // Must precede the thread: run() returns at once when no work is pending, and the outstanding
    // accept is what keeps it running.
    impl_->accept_next();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

void PlcSimulator::stop() {
    if (!impl_->thread.joinable())
        return;
    impl_->io.stop();
    // The acceptor may be released only after the join, since the server thread uses it in
    // accept_next().
    impl_->thread.join();
    impl_->acceptor.reset();
}

std::uint16_t PlcSimulator::port() const {
    // Asks the socket rather than the options, so a port of 0 yields the one the system picked.
    // Without an acceptor the result is 0.
    return impl_->acceptor ? impl_->acceptor->local_endpoint().port() : 0;
}

QString PlcSimulator::endpoint_text() const {
    const QString address = impl_->options.listen_address;
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" becomes
    // "[::1]".
    const QString host = address.contains(':') ? '[' + address + ']' : address;
    return QStringLiteral("%1:%2").arg(host).arg(port());
}

void PlcSimulator::set_faults(const Faults& faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = faults;
}

Faults PlcSimulator::faults() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults;
}

void PlcSimulator::set_ng(bool ng) {
    std::lock_guard lock(impl_->mutex);
    impl_->machine.set_ng(ng);
}

void PlcSimulator::start_from_panel(const PanelStart& start) {
    std::lock_guard lock(impl_->mutex);
    impl_->machine.start_from_panel(start, Clock::now());
}

std::vector<MachineRun> PlcSimulator::machine_runs() const {
    std::lock_guard lock(impl_->mutex);
    // The machine is brought up to the current time first, so the result does not depend on when a
    // client last sent a request.
    impl_->machine.advance(Clock::now());
    return impl_->machine.runs();
}

void PlcSimulator::set_device(const QString& name, int value) {
    const auto device = parse_device(name);
    if (!device)
        throw std::invalid_argument("not a device: " + name.toStdString());
    if (!impl_->options.ranges.contains(*device))
        throw std::invalid_argument(QStringLiteral("%1 is beyond the device's range (%2 points)")
                                        .arg(name.trimmed().toUpper())
                                        .arg(impl_->options.ranges.points(device->code))
                                        .toStdString());
    // Checked before the cast to 16 bits, which would turn 65536 into 0. M5 takes 0 or 1, D100 up
    // to 65535.
    const int max = kind_of_code(device->code)->bit_device ? 1 : 0xFFFF;
    if (value < 0 || value > max)
        throw std::invalid_argument(QStringLiteral("%1 cannot hold %2 (0 .. %3)")
                                        .arg(name.trimmed().toUpper())
                                        .arg(value)
                                        .arg(max)
                                        .toStdString());
    std::lock_guard lock(impl_->mutex);
    // Advancing before the store lets the time already elapsed be played out with the old value.
    impl_->machine.advance(Clock::now());
    impl_->memory.set(*device, static_cast<std::uint16_t>(value));
}

int PlcSimulator::device(const QString& name) const {
    const auto device = parse_device(name);
    if (!device)
        throw std::invalid_argument("not a device: " + name.toStdString());
    std::lock_guard lock(impl_->mutex);
    impl_->machine.advance(Clock::now());
    return impl_->memory.get(*device);
}

std::vector<LoggedRequest> PlcSimulator::log() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy, so the caller can read it without the lock while the server goes on logging.
    return impl_->log;
}

void PlcSimulator::clear_log() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

void PlcSimulator::fail_write(int nth, WriteFault fault) {
    std::lock_guard lock(impl_->mutex);
    // A count of 0 disarms a fault still waiting.
    impl_->write_fault_in = nth;
    impl_->write_fault = fault;
}

int PlcSimulator::connections_refused() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->refused;
}

int PlcSimulator::connections_accepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

void PlcSimulator::set_log_listener(std::function<void(const LoggedRequest&)> listener) {
    std::lock_guard lock(impl_->mutex);
    // A request that has already copied the previous listener still calls it once more; an empty
    // function turns the calls off.
    impl_->listener = std::move(listener);
}

} // namespace tolvar::plcsim
