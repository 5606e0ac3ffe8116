// The client against the simulated PLC over loopback TCP, with the faults of a real link:
// none of them may ever come back as a value.
#include "plc/mc_client.h"
#include "plc/plc_error.h"
#include "plc_simulator.h"
#include "shell/interruptible_wait.h"

#include <QTest>
#include <asio.hpp>
#include <thread>

using namespace tolvar;
using namespace std::chrono_literals;

namespace {

// A McClient talks over loopback TCP to a simulated PLC that is started afresh for each test and
// holds D100 = 0xBEEF and D101 = 2. The fault tests prepare the simulator before connecting, then
// demand an exception from the read and a client that has closed itself. The two words differ, so
// an answer meant for the other request shows up as a wrong value. The delays are chosen against
// the client's time-outs, so the two have to be changed together.
constexpr DeviceAddress D100{0xA8, 100};
constexpr DeviceAddress D101{0xA8, 101};
constexpr DeviceAddress M5{0x90, 5};

// The late-answer test relies on the 300 ms answer time-out: its 600 ms delay is longer, so the
// read gives up while the answer is still to come.
McClientOptions short_timeouts() {
    McClientOptions options;
    options.connect_timeout = 500ms;
    options.answer_timeout = 300ms;
    options.monitoring_timer = 1;
    return options;
}

// A port on which nothing listens: bound once, then released.
std::uint16_t unused_port() {
    asio::io_context io;
    // Port 0 lets the system pick a free port; the acceptor closes on return, once the number has
    // been read.
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

// The text of the failure `op` throws, or "no failure".
template <class Op> QString failure_text(Op&& op) {
    try {
        op();
    } catch (const PlcError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
}

enum class Fault { WrongSerial, EndCode, CloseMidFrame, Refuse, OutOfRange };

} // namespace

class TestMcClient : public QObject {
    Q_OBJECT

    std::unique_ptr<plcsim::PlcSimulator> sim;

    // Hides QObject::connect inside this class. The port is asked for at call time because each
    // test has its own simulator.
    void connect(McClient& client) { client.connect("127.0.0.1", sim->port()); }

private slots:
    // Qt Test runs this before each test function and each data row, so faults, log and connection
    // numbers do not carry over.
    void init() {
        sim = std::make_unique<plcsim::PlcSimulator>();
        sim->start();
        sim->set_device("D100", 0xBEEF);
        sim->set_device("D101", 2);
    }
    void cleanup() { sim.reset(); }

    void reads_and_writes_in_one_connection() {
        McClient client(short_timeouts());
        connect(client);
        QCOMPARE(client.read_words(D100, 2), (std::vector<std::uint16_t>{0xBEEF, 2}));
        const bool on[] = {true};
        client.write_bits(M5, on);
        const std::uint16_t word[] = {40000};
        client.write_words(D101, word);
        QCOMPARE(sim->device("M5"), 1);
        QCOMPARE(sim->device("D101"), 40000);
        QCOMPARE(client.read_words(D101, 1).front(), std::uint16_t{40000});
        const auto log = sim->log();
        // Two reads, a bit write and a word write make four requests; sim->device() looks past the
        // link and is not logged.
        QCOMPARE(log.size(), std::size_t{4});
        for (const auto& entry : log)
            QCOMPARE(entry.connection, 1);
    }

    void answers_in_single_bytes_are_assembled() {
        sim->set_faults({.byte_at_a_time = true});
        McClient client(short_timeouts());
        connect(client);
        QCOMPARE(client.read_words(D100, 1).front(), std::uint16_t{0xBEEF});
        // The second read succeeds only if the first one consumed its answer to the last byte.
        QCOMPARE(client.read_words(D101, 1).front(), std::uint16_t{2});
    }

    void a_late_answer_is_never_taken_for_the_next() {
        sim->set_faults({.answer_delay = 600ms});
        McClient client(short_timeouts());
        connect(client);
        QVERIFY_THROWS_EXCEPTION(PlcError, client.read_words(D100, 1));
        QVERIFY(!client.is_open());
        // The same client must not read on: the D100 answer is still under way.
        QVERIFY_THROWS_EXCEPTION(PlcError, client.read_words(D101, 1));
        // The first read gave up after about 300 ms, so 400 ms more leads past the 600 ms delay.
        std::this_thread::sleep_for(400ms); // the late answer has been sent by now
        sim->set_faults({});
        connect(client);
        // A leftover D100 answer would give 0xBEEF here instead of 2.
        QCOMPARE(client.read_words(D101, 1).front(), std::uint16_t{2});
    }

    // Bytes that came before a request are no answer to it, even when they look like one
    // with its serial: a peer that sends an answer unasked, then the real one.
    void an_answer_before_the_request_is_discarded() {
        asio::io_context io;
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
        const auto answer = [](std::uint8_t serial, std::uint16_t value) {
            return std::vector<std::uint8_t>{0xD4,
                                             0x00,
                                             serial,
                                             0x00,
                                             0x00,
                                             0x00,
                                             0x00,
                                             0xFF,
                                             0xFF,
                                             0x03,
                                             0x00,
                                             0x04,
                                             0x00,
                                             0x00,
                                             0x00,
                                             std::uint8_t(value & 0xFF),
                                             std::uint8_t(value >> 8)};
        };
        std::thread peer([&] {
            asio::ip::tcp::socket socket(io);
            acceptor.accept(socket);
            asio::write(socket, asio::buffer(answer(1, 0x1234))); // unasked
            std::uint8_t request[27];
            asio::read(socket, asio::buffer(request));
            asio::write(socket, asio::buffer(answer(request[2], 0x0042)));
            std::uint8_t rest[1];
            asio::error_code ignored;
            socket.read_some(asio::buffer(rest), ignored); // until the client closes
        });
        McClient client(short_timeouts());
        client.connect("127.0.0.1", acceptor.local_endpoint().port());
        std::this_thread::sleep_for(100ms); // the unasked bytes have arrived
        QCOMPARE(client.read_words(D100, 1).front(), std::uint16_t{0x0042});
        client.close();
        peer.join();
    }

    void faulty_answers_fail_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong serial") << Fault::WrongSerial << "serial";
        QTest::newRow("end code") << Fault::EndCode << "PLC end code 0xC051";
        QTest::newRow("device out of range") << Fault::OutOfRange << "PLC end code 0x4031";
        QTest::newRow("closed mid-frame") << Fault::CloseMidFrame << "closed by the PLC";
        QTest::newRow("connection refused at once") << Fault::Refuse << "closed by the PLC";
    }
    void faulty_answers_fail() {
        QFETCH(Fault, fault);
        QFETCH(QString, failure);
        DeviceAddress device = D100;
        switch (fault) {
        case Fault::WrongSerial:
            sim->set_faults({.wrong_serial = true});
            break;
        case Fault::EndCode:
            sim->set_faults({.end_code = 0xC051});
            break;
        case Fault::CloseMidFrame:
            sim->set_faults({.close_mid_frame = true});
            break;
        case Fault::Refuse:
            sim->set_faults({.refuse_connections = true});
            break;
        case Fault::OutOfRange:
            // No fault is set on the simulator: it turns down word 70000 by itself, with end code
            // 0x4031.
            device = {0xA8, 70000};
            break;
        }
        McClient client(short_timeouts());
        // Stands outside the try block: even with Fault::Refuse the connect succeeds, and the
        // failure first shows in the read.
        connect(client);
        try {
            const auto words = client.read_words(device, 1);
            QFAIL(qPrintable(QString("taken as value %1").arg(words.front())));
        } catch (const PlcError& e) {
            QVERIFY2(QString(e.what()).contains(failure), e.what());
        }
        // An end code arrives as an answer, yet it closes the client just as a broken link does.
        QVERIFY(!client.is_open());
    }

    // A port that takes the connection and never answers is set up otherwise than the
    // station speaks: the time-out names the likely causes. One that went silent after it
    // had answered is only late.
    void silence_names_its_likely_causes() {
        sim->set_faults({.answer_delay = 600ms});
        McClient client(short_timeouts());
        connect(client);
        const QString never = failure_text([&] { client.read_words(D100, 1); });
        QVERIFY2(never.startsWith("PLC answer timed out: the PLC accepted the connection but never "
                                  "answered. Likely causes: the port is set to ASCII code"),
                 qPrintable(never));
        QVERIFY(never.contains("no SLMP (MC protocol) connection") &&
                never.contains("remote password"));
        sim->set_faults({});
        connect(client);
        QCOMPARE(client.read_words(D100, 1).front(), std::uint16_t{0xBEEF});
        sim->set_faults({.answer_delay = 600ms});
        QCOMPARE(failure_text([&] { client.read_words(D100, 1); }),
                 QString("PLC answer timed out"));
    }

    // Bits read in bit units, as the check reads the station's bit settings; an end code
    // names its meaning and the device asked.
    void bits_read_in_bit_units() {
        sim->set_device("M5", 1);
        McClient client(short_timeouts());
        connect(client);
        QCOMPARE(client.read_bits({0x90, 4}, 3), (std::vector<bool>{false, true, false}));
        QCOMPARE(sim->log().back().subcommand, std::uint16_t{0x0003});
        QCOMPARE(failure_text([&] { client.read_bits(D100, 1); }),
                 QString("PLC end code 0xC05C for D100: the request does not fit the device: bit "
                         "units on a word device (name a bit device (X, Y, M, L, B, ...) for each "
                         "bit setting)"));
        QVERIFY(!client.is_open());
    }

    void nothing_listening_fails_to_connect() {
        McClient client(short_timeouts());
        QVERIFY_THROWS_EXCEPTION(PlcError, client.connect("127.0.0.1", unused_port()));
        QVERIFY(!client.is_open());
        client.close();
        QVERIFY_THROWS_EXCEPTION(PlcError, client.read_words(D100, 1));
    }

    void a_stop_request_ends_a_wait_for_the_answer() {
        sim->set_faults({.answer_delay = 3s});
        McClient client; // the station's own time-outs: only the stop can end this early
        connect(client);
        std::stop_source stop;
        // Declared after `stop`, so the thread is joined before the stop source it refers to is
        // destroyed.
        std::jthread stopper([&] {
            std::this_thread::sleep_for(100ms);
            stop.request_stop();
        });
        // The analyzer does not follow exceptions, so it takes the macro's catch for dead
        // code and `begin` for never read.
        // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores)
        const auto begin = std::chrono::steady_clock::now();
        QVERIFY_THROWS_EXCEPTION(TaskInterrupted, client.read_words(D100, 1, stop.get_token()));
        QVERIFY(std::chrono::steady_clock::now() - begin < 2s);
        QVERIFY(!client.is_open());
    }
};

QTEST_GUILESS_MAIN(TestMcClient)
#include "test_mc_client.moc"
