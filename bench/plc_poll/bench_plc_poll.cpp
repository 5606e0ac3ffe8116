// The station's status poll (plc_read: 27 one-word reads on one connection, connect and
// close included) against the floor (poll_floor.c: the same connect, reads and close with
// blocking calls in C), both against the same small C server (poll_server.c).
//
// Pairs at the station's 1 s cadence, the order of the two sides alternating, the same
// number on both; the medians of the wall time and of the polling thread's CPU time per
// poll. System calls per poll are counted by strace -f -c on a process of each side that
// polls only, as the difference of a long and a short run (start-up cancels out).
// Measured on the cores the process was given and again on two of them
// (TOLVAR_BENCH_TWO_CORES=2,3 picks which; otherwise the first two).
//
// bench_plc_poll [--pairs N] [--cadence-ms MS]
// bench_plc_poll --count floor|station PORT POLLS   (internal: polls only)
#include "common/bench_cores.h"
#include "plc/device_operations.h"
#include "plc/status_snapshot.h"
#include "poll_floor.h"

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tolvar;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int reads_per_poll = 27;
constexpr int warmup_pairs = 5;

// Ends the run through main(), so that the server is stopped on the way.
[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error(why);
}

std::string own_path() {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0)
        fail("cannot find its own path");
    self.resize(static_cast<std::size_t>(n));
    return self;
}

std::string program_dir() {
    const std::string self = own_path();
    return self.substr(0, self.rfind('/'));
}

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Runs `argv` with its standard output into a pipe; returns the pid and the read end.
std::pair<pid_t, int> spawn(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0)
        fail("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0)
        fail("cannot start " + args[0]);
    return {pid, out[0]};
}

std::string read_all(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The C server, on the cores of this process at the time it starts.
class Server {
public:
    Server() {
        const auto [pid, out] = spawn({program_dir() + "/plc_poll_server"});
        pid_ = pid;
        char line[16] = {};
        const ssize_t n = read(out, line, sizeof line - 1);
        close(out);
        port_ = n > 0 ? static_cast<std::uint16_t>(std::atoi(line)) : 0;
        if (port_ == 0)
            fail("the server did not start");
    }
    ~Server() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    std::uint16_t port() const { return port_; }

private:
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
};

struct Station {
    PlcConfig config;
    QStringList devices;

    explicit Station(std::uint16_t port) {
        config.insert("ip_address", "127.0.0.1");
        config.insert("port", QString::number(port));
        for (int i = 0; i < reads_per_poll; ++i)
            devices << QStringLiteral("D%1").arg(100 + i);
    }
    void poll() const {
        if (plc_read(config, devices).size() != std::size_t(reads_per_poll))
            fail("short poll");
    }
};

void floor_once(std::uint16_t port) {
    if (floor_poll(port, reads_per_poll) != 0)
        fail("the floor's poll failed");
}

// Polls only, for strace to count.
int count_mode(const std::string& side, std::uint16_t port, int polls) {
    const Station station(port);
    for (int i = 0; i < polls; ++i)
        side == "floor" ? floor_once(port) : station.poll();
    return 0;
}

// The calls strace -f -c counts for `polls` polls of `side`.
std::optional<double> traced_calls(const std::string& side, std::uint16_t port, int polls) {
    QTemporaryFile file;
    if (!file.open())
        return std::nullopt;
    const auto [pid, out] =
        spawn({"strace", "-f", "-c", "-qq", "-o", QFile::encodeName(file.fileName()).toStdString(),
               own_path(), "--count", side, std::to_string(port), std::to_string(polls)});
    read_all(out);
    int status = 0;
    waitpid(pid, &status, 0);
    std::optional<double> calls;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && file.seek(0))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.trimmed().endsWith(" total")) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() >= 5)
                    calls = fields[3].toDouble();
            }
    return calls;
}

std::optional<double> calls_per_poll(const std::string& side, std::uint16_t port) {
    constexpr int short_run = 10;
    constexpr int long_run = 210;
    const auto few = traced_calls(side, port, short_run);
    const auto many = traced_calls(side, port, long_run);
    if (!few || !many)
        return std::nullopt;
    return (*many - *few) / (long_run - short_run);
}

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Side {
    std::vector<double> wall_us;
    std::vector<double> cpu_us;
    template <class Poll> void measure(Poll&& poll) {
        const double cpu = thread_cpu_us();
        const auto begin = Clock::now();
        poll();
        wall_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
        cpu_us.push_back(thread_cpu_us() - cpu);
    }
    double median() const { return median_of(wall_us); }
    double cpu() const { return median_of(cpu_us); }
};

QString calls_text(const std::optional<double>& calls) {
    return calls ? QString::number(*calls, 'f', 1) + QStringLiteral(" calls") : QStringLiteral("-");
}

void run_pass(const QString& cores, int pairs, int cadence_ms) {
    const Server server;
    const Station station(server.port());
    const std::uint16_t port = server.port();
    for (int i = 0; i < warmup_pairs; ++i) {
        floor_once(port);
        station.poll();
    }
    Side floor;
    Side tolvar;
    auto next = Clock::now();
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            floor.measure([&] { floor_once(port); });
            tolvar.measure([&] { station.poll(); });
        } else {
            tolvar.measure([&] { station.poll(); });
            floor.measure([&] { floor_once(port); });
        }
        next += std::chrono::milliseconds(cadence_ms);
        std::this_thread::sleep_until(next);
    }
    const auto floor_calls = calls_per_poll("floor", port);
    const auto tolvar_calls = calls_per_poll("station", port);
    std::printf("%s: %d pairs every %d ms\n", qPrintable(cores), pairs, cadence_ms);
    std::printf("  floor   median %7.1f us  cpu %6.1f us  %s per poll\n", floor.median(),
                floor.cpu(), qPrintable(calls_text(floor_calls)));
    std::printf("  station median %7.1f us  cpu %6.1f us  %s per poll\n", tolvar.median(),
                tolvar.cpu(), qPrintable(calls_text(tolvar_calls)));
    const QString calls_ratio = floor_calls && tolvar_calls
                                    ? QString::number(*tolvar_calls / *floor_calls, 'f', 2) + "x"
                                    : QStringLiteral("-");
    std::printf("@row\tstatus poll, %d pairs at %d ms, %s\t%.0f us, cpu %.0f us, %s\t-\t%.0f us, "
                "cpu %.0f us, %s\ttime %.2fx, cpu %.2fx, calls %s\t<= 1.2x time, <= 2x calls\n",
                pairs, cadence_ms, qPrintable(cores), tolvar.median(), tolvar.cpu(),
                qPrintable(calls_text(tolvar_calls)), floor.median(), floor.cpu(),
                qPrintable(calls_text(floor_calls)), tolvar.median() / floor.median(),
                tolvar.cpu() / floor.cpu(), qPrintable(calls_ratio));
    std::fflush(stdout);
}

int run(int argc, char** argv) {
    int pairs = 30;
    int cadence_ms = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--pairs")
            pairs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--cadence-ms")
            cadence_ms = std::max(0, std::atoi(argv[i + 1]));
    }
    cpu_set_t given;
    sched_getaffinity(0, sizeof given, &given);
    const int count = CPU_COUNT(&given);
    run_pass(QStringLiteral("%1 cores").arg(count), pairs, cadence_ms);
    if (count > 2) {
        const cpu_set_t two = tolvar::bench::two_cores_of(given);
        if (sched_setaffinity(0, sizeof two, &two) != 0)
            fail("cannot move to two cores");
        run_pass(QStringLiteral("2 cores"), pairs, cadence_ms);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 5 && std::string(argv[1]) == "--count")
            return count_mode(argv[2], static_cast<std::uint16_t>(std::atoi(argv[3])),
                              std::atoi(argv[4]));
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plc_poll: %s\n", e.what());
        return 1;
    }
}
