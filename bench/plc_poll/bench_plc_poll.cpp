// The station's status poll (27 one-word reads on one connection, connect and close
// included) against the simulated PLC, next to the floor: the same 27 exchanges of the
// same sizes on a bare loopback socket against a responder that only echoes the serial.
// Goal: the poll within 1.5x of the floor. Also the station's CPU time per poll.
#include "plc/device_operations.h"
#include "plc/status_snapshot.h"
#include "plc_simulator.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <thread>
#include <vector>

using namespace tolvar;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int warmup = 20;
constexpr int rounds = 300;
constexpr int reads_per_poll = 27;

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

struct Figures {
    double mean_us = 0;
    double median_us = 0;
    double cpu_us = 0;
};

template <class Poll> Figures measure(Poll&& poll) {
    for (int i = 0; i < warmup; ++i)
        poll();
    std::vector<double> wall;
    wall.reserve(rounds);
    const double cpu_begin = thread_cpu_us();
    for (int i = 0; i < rounds; ++i) {
        const auto begin = Clock::now();
        poll();
        wall.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    const double cpu = (thread_cpu_us() - cpu_begin) / rounds;
    std::sort(wall.begin(), wall.end());
    return {std::accumulate(wall.begin(), wall.end(), 0.0) / rounds, wall[rounds / 2], cpu};
}

// Answers every 4E request with a one-word answer of the right serial and nothing else.
class EchoResponder {
public:
    EchoResponder()
        : acceptor_(io_, {asio::ip::address_v4::loopback(), 0})
        , thread_([this] { serve(); }) {}
    ~EchoResponder() {
        stopping_ = true;
        // A connection that is closed at once lets the accept loop see the flag. The socket
        // is made beforehand, so that nothing here can throw.
        asio::error_code ignored;
        waker_.connect(acceptor_.local_endpoint(ignored), ignored);
        waker_.close(ignored);
        thread_.join();
    }
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    void serve() {
        while (!stopping_) {
            asio::ip::tcp::socket socket(io_);
            acceptor_.accept(socket);
            socket.set_option(asio::ip::tcp::no_delay(true));
            std::uint8_t request[64];
            std::uint8_t answer[17] = {0xD4, 0, 0, 0, 0, 0, 0,    0xFF, 0xFF,
                                       0x03, 0, 4, 0, 0, 0, 0x34, 0x12};
            asio::error_code ec;
            while (!ec) {
                asio::read(socket, asio::buffer(request, 13), ec);
                const std::size_t length = request[11] | request[12] << 8;
                if (ec || length > sizeof request - 13)
                    break;
                asio::read(socket, asio::buffer(request + 13, length), ec);
                answer[2] = request[2];
                answer[3] = request[3];
                if (!ec)
                    asio::write(socket, asio::buffer(answer), ec);
            }
        }
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket waker_{io_};
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// The floor: blocking socket calls, one 27-byte request and one 17-byte answer per read.
void bare_poll(std::uint16_t port) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port});
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::uint8_t request[27] = {0x54, 0,    0,    0, 0,    0,    0,    0xFF, 0xFF,
                                0x03, 0,    0x0E, 0, 0x10, 0,    0x01, 0x04, 0x02,
                                0,    0x64, 0,    0, 0,    0xA8, 0,    1,    0};
    std::uint8_t answer[17];
    for (int i = 0; i < reads_per_poll; ++i) {
        request[2] = static_cast<std::uint8_t>(i + 1);
        asio::write(socket, asio::buffer(request));
        asio::read(socket, asio::buffer(answer));
    }
    socket.close();
}

void print(const char* what, const Figures& f) {
    std::printf("%-34s mean %8.1f us  median %8.1f us  cpu %7.1f us/poll\n", what, f.mean_us,
                f.median_us, f.cpu_us);
}

int run() {
    plcsim::PlcSimulator simulator;
    simulator.start();
    PlcConfig config;
    const auto names = plcsim::default_device_names();
    for (auto it = names.begin(); it != names.end(); ++it)
        config.insert(it.key(), it.value());
    config.insert("ip_address", "127.0.0.1");
    config.insert("port", QString::number(simulator.port()));
    QStringList devices;
    for (const QString& key : status_snapshot_keys())
        devices << config.value(key);

    EchoResponder responder;
    const Figures floor = measure([&] { bare_poll(responder.port()); });
    const Figures poll = measure([&] {
        if (plc_read(config, devices).size() != std::size_t(reads_per_poll))
            std::abort();
        simulator.clear_log(); // keep the simulator's log from growing over the run
    });

    std::printf("status poll: %d one-word reads on one loopback connection, %d rounds\n",
                reads_per_poll, rounds);
    print("floor (bare socket, echo peer)", floor);
    print("station poll (plc_read, simulator)", poll);
    std::printf("ratio poll/floor: mean %.2fx  median %.2fx  (goal <= 1.50x)\n",
                poll.mean_us / floor.mean_us, poll.median_us / floor.median_us);
    std::printf("station CPU per poll: %.1f us (%.2f us per read)\n", poll.cpu_us,
                poll.cpu_us / reads_per_poll);
    return 0;
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plc_poll: %s\n", e.what());
        return 1;
    }
}
