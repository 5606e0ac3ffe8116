// The simulator command over TCP: the requests it refuses with the end codes of an iQ-R
// CPU, the command lines it does not take, its default device names, the faults switched
// through its control file and the behaviours of its hostile mode.
#include "plc_simulator.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// The build directory comes from the environment. Without the variable the path starts at
// "/tools", the process does not start there, and a Simulator's port() stays 0.
QString simulator_binary() {
    return qEnvironmentVariable("TOLVAR_BINARY_DIR") + "/tools/plcsim/tolvar-plcsim";
}

// Network 00, PC FF, module I/O 03FF, station 00: the CPU itself.
const QByteArray local_route = QByteArray::fromHex("00ffff0300");

// One request of the 4E binary frame.
struct Request {
    // The defaults make a word read of one point of D100. The helpers below use subcommand 0x0002
    // for words and 0x0003 for bits.
    std::uint16_t command = 0x0401;
    std::uint16_t subcommand = 0x0002;
    std::uint16_t code = 0xA8;
    std::uint32_t number = 100;
    std::uint16_t points = 1;
    // What a write carries after the point count; empty for a read.
    QByteArray data;
    QByteArray route = local_route;
};

// The braces stop before `route`, so it takes its default, local_route. The same holds for the
// three helpers that follow.
Request read_words(std::uint16_t code, std::uint32_t number, std::uint16_t points = 1) {
    return {0x0401, 0x0002, code, number, points, {}};
}
Request read_bits(std::uint16_t code, std::uint32_t number) {
    return {0x0401, 0x0003, code, number, 1, {}};
}
// In bit units a point takes four bits and the first point sits in the high half of the byte, so
// 0x10 switches one bit on.
Request write_bit(std::uint16_t code, std::uint32_t number) {
    return {0x1401, 0x0003, code, number, 1, QByteArray::fromHex("10")};
}
// The word goes out low byte first: 9 becomes 09 00, and 0x1234 would become 34 12.
Request write_word(std::uint16_t code, std::uint32_t number, std::uint16_t value) {
    return {0x1401, 0x0002, code, number, 1, QByteArray(1, char(value & 0xFF)) + char(value >> 8)};
}
// Starts from a word read of D100 that is otherwise well formed, so a refusal can only be put down
// to the command or subcommand.
Request command(std::uint16_t command, std::uint16_t subcommand) {
    Request r = read_words(0xA8, 100);
    r.command = command;
    r.subcommand = subcommand;
    return r;
}
// `route` is five bytes in hex, in frame order: network, PC, module I/O low byte first, station.
// "00ffe00300" therefore names module 03E0. `r` is a copy, so the caller's request keeps its own
// route.
Request routed(Request r, const char* route) {
    r.route = QByteArray::fromHex(route);
    return r;
}

// Little-endian, as the binary frame wants it. Bits above the lower sixteen are dropped, so a
// larger value must be split by the caller, as frame() does with the device number.
void append16(QByteArray& out, std::uint32_t v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// Builds the body first because the header carries its length. The header is 13 bytes: 54 00,
// serial, two zero bytes, route, length. A word read has seven 16-bit fields in its body, so the
// length is 14 and the whole frame 27 bytes.
QByteArray frame(const Request& r, std::uint16_t serial) {
    QByteArray body;
    append16(body, 4); // monitoring timer
    append16(body, r.command);
    append16(body, r.subcommand);
    // The device number takes 32 bits, low half first, and the code after it 16 bits. This is the
    // wide layout that belongs to subcommands 0x0002 and 0x0003.
    append16(body, r.number & 0xFFFF);
    append16(body, r.number >> 16);
    append16(body, r.code);
    append16(body, r.points);
    body += r.data;
    QByteArray out = QByteArray::fromHex("5400");
    append16(out, serial);
    append16(out, 0);
    out += r.route;
    append16(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// The bytes are made unsigned first: where char is signed, a byte such as 0xFF would widen to -1
// and swamp the high byte. Both `at` and `at + 1` must lie inside `in`.
std::uint16_t le16(const QByteArray& in, qsizetype at) {
    return static_cast<std::uint16_t>(std::uint8_t(in[at]) | std::uint8_t(in[at + 1]) << 8);
}

// End code 0 means success, with the words read in `data`. When exchange() gets no whole answer it
// fills in end code 0xFFFF itself, with the reason as text in `data`.
struct Answer {
    std::uint16_t serial = 0;
    std::uint16_t end_code = 0;
    QByteArray data;
};

// The simulator command on a free port, stopped by its process id.
class Simulator {
public:
    // Returns once the simulator has said where it listens. Port 0 lets the system choose a free
    // port, so simulators can run side by side, and the real number is taken from the printed
    // line. If that line does not come, port() stays 0; tests check this before they rely on the
    // process.
    explicit Simulator(QStringList args) {
        process_.setProgram(simulator_binary());
        process_.setArguments(args << "--port"
                                   << "0");
        process_.start();
        QByteArray line;
        // The line may arrive in pieces, so they are gathered up to the newline. The 5 s apply to
        // each wait, not to the whole loop.
        while (!line.endsWith('\n') && process_.waitForReadyRead(5000))
            line += process_.readLine();
        // "listening on 127.0.0.1:PORT", "listening on [::1]:PORT"
        const QByteArray prefix = "listening on ";
        // The last colon is the one before the port; an IPv6 address has colons of its own.
        // "listening on [::1]:5000" gives host "[::1]" and port 5000.
        const qsizetype colon = line.lastIndexOf(':');
        if (line.startsWith(prefix) && colon > 0) {
            host_ = QString::fromUtf8(line.mid(prefix.size(), colon - prefix.size()));
            port_ = static_cast<std::uint16_t>(line.mid(colon + 1).trimmed().toUInt());
        }
    }
    ~Simulator() {
        // A process that has already ended has no pid to signal. Waiting after SIGTERM lets the
        // simulator end by itself before QProcess's destructor would kill it.
        if (process_.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
            process_.waitForFinished(5000);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    std::uint16_t port() const { return port_; }
    // The address it printed: "127.0.0.1", "[::1]".
    QString host() const { return host_; }
    // Is 0 when the process is not running, and kill() with pid 0 signals the caller's whole
    // process group. Check port() before signalling.
    qint64 pid() const { return process_.processId(); }

    // Waits up to 5 s for a whole line on standard output (true) or error (false).
    QByteArray next_line(bool standard_output) {
        // canReadLine() and readLine() look at the current channel only, so it is chosen first.
        // Output on the other channel stays buffered for a later call.
        process_.setReadChannel(standard_output ? QProcess::StandardOutput
                                                : QProcess::StandardError);
        QElapsedTimer clock;
        clock.start();
        while (!process_.canReadLine() && clock.elapsed() < 5000)
            process_.waitForReadyRead(100);
        return process_.readLine().trimmed();
    }

    // Sends `r` on a connection of its own and reads the whole answer.
    Answer exchange(const Request& r, std::uint16_t serial = 0x0102) const {
        // The printed host is kept with its brackets for comparison, while connectToHost() wants
        // the bare "::1". The brackets are taken off a copy because remove() changes the string in
        // place.
        QTcpSocket socket;
        QString address = host_;
        socket.connectToHost(address.remove('[').remove(']'), port_);
        // The control file test expects this same 0xFFFF while connections are refused, so keep
        // the value in step with its table.
        if (!socket.waitForConnected(3000))
            return {0, 0xFFFF, "no connection"};
        socket.write(frame(r, serial));
        QByteArray in;
        // The length field at offset 11 can be read only once the 13 header bytes are in; until
        // then the header itself is the goal. One word read gives length 4 (end code and word), so
        // 17 bytes in all.
        auto wanted = [&] { return in.size() < 13 ? 13 : 13 + le16(in, 11); };
        while (in.size() < wanted() && socket.waitForReadyRead(3000))
            in += socket.readAll();
        // Surplus bytes fail as well as missing ones: the size has to match the length field
        // exactly.
        if (in.size() < 13 || in.size() != wanted())
            return {0, 0xFFFF, "no whole answer"};
        // In an answer the serial lies at offset 2, the end code at 13 and the data from 15 on.
        return {le16(in, 2), le16(in, 13), in.mid(15)};
    }

private:
    QProcess process_;
    QString host_;
    std::uint16_t port_ = 0;
};

// Device codes as they go into the frame. D has the same value as the default of Request::code.
constexpr std::uint16_t D = 0xA8, W = 0xB4, ZR = 0xB0, SD = 0xA9, M = 0x90, X = 0x9C;

} // namespace

// Lets Request be a column of test data and be fetched by QFETCH. It has to stand outside the
// unnamed namespace, after the full definition of the type.
Q_DECLARE_METATYPE(Request)

class TestPlcSim : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Written once by initTestCase(). The rows of end_codes_data() name it by the placeholder
    // RANGES, which end_codes() replaces with this path.
    QString ranges_file;

private slots:
    void initTestCase() {
        ranges_file = dir.filePath("ranges.txt");
        QFile file(ranges_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Also exercises the file's syntax: a comment, an empty line, blanks around the equals
        // sign and the suffix K for 1024. D gets 2048 points, so D2047 is the last, and M gets 16,
        // so M15 is the last.
        file.write("# a smaller CPU\nD = 2K\n\nM=16\n");
    }

    void end_codes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Request>("request");
        QTest::addColumn<int>("end_code");
        const QStringList none;
        QTest::newRow("word read of D") << none << read_words(D, 100) << 0;
        QTest::newRow("bit write to M") << none << write_bit(M, 5) << 0;
        QTest::newRow("bit read of X") << none << read_bits(X, 0x1F) << 0;
        // From here to SD, bit access to word devices: reads and writes alike are refused with
        // C05C, although the addresses lie within range.
        QTest::newRow("bit read of D") << none << read_bits(D, 100) << 0xC05C;
        QTest::newRow("bit write to D") << none << write_bit(D, 100) << 0xC05C;
        QTest::newRow("bit write to W") << none << write_bit(W, 0x10) << 0xC05C;
        QTest::newRow("bit read of ZR") << none << read_bits(ZR, 5) << 0xC05C;
        QTest::newRow("bit write to SD") << none << write_bit(SD, 20) << 0xC05C;
        // D has 18432 points, so D18431 is the last. The next row starts at the same word but asks
        // for two, and the second would be D18432.
        QTest::newRow("last word of D") << none << read_words(D, 18431) << 0;
        QTest::newRow("words running past D") << none << read_words(D, 18431, 2) << 0x4031;
        QTest::newRow("bit past M") << none << write_bit(M, 12288) << 0x4031;
        // A word read of a bit device takes 16 bits. From M12280 it would reach M12295, while M
        // ends at M12287.
        QTest::newRow("word of M running past M") << none << read_words(M, 12280) << 0x4031;
        QTest::newRow("device the CPU lacks") << none << read_words(0x00FF, 0) << 0xC056;
        // The option gives a number of points, not a last address: D=200 leaves D0 to D199.
        const QStringList small{"--range", "D=200"};
        QTest::newRow("range option: inside") << small << read_words(D, 199) << 0;
        QTest::newRow("range option: beyond") << small << read_words(D, 200) << 0x4031;
        const QStringList file{"--ranges", "RANGES"};
        QTest::newRow("range file: D inside") << file << read_words(D, 2047) << 0;
        QTest::newRow("range file: D beyond") << file << read_words(D, 2048) << 0x4031;
        QTest::newRow("range file: M beyond") << file << write_bit(M, 16) << 0x4031;
        // This row and the three after it each change one field of the local route, so each field
        // is shown to be checked by itself.
        QTest::newRow("another network")
            << none << routed(read_words(D, 100), "01ffff0300") << 0x4A00;
        QTest::newRow("another PC") << none << routed(read_words(D, 100), "0001ff0300") << 0x4A00;
        QTest::newRow("another module") << none << routed(write_bit(M, 5), "00ffe00300") << 0x4A00;
        QTest::newRow("another station")
            << none << routed(read_words(D, 100), "00ffff0301") << 0x4A00;
        QTest::newRow("random read") << none << command(0x0403, 0x0002) << 0xC059;
        QTest::newRow("Q-series subcommand") << none << command(0x0401, 0x0000) << 0xC059;
        // Reads still pass with online writes disabled; writes in bits and in words are both
        // refused.
        const QStringList locked{"--no-online-write"};
        QTest::newRow("no online write: read") << locked << read_words(D, 100) << 0;
        QTest::newRow("no online write: bits") << locked << write_bit(M, 5) << 0x0055;
        QTest::newRow("no online write: words") << locked << write_word(D, 100, 9) << 0x0055;
    }
    void end_codes() {
        QFETCH(QStringList, args);
        QFETCH(Request, request);
        QFETCH(int, end_code);
        // The match is case-sensitive, so the option "--ranges" itself is left as it is, and rows
        // without the placeholder do not change.
        args.replaceInStrings("RANGES", ranges_file);
        Simulator sim(args);
        QVERIFY(sim.port() != 0);
        // A serial other than exchange()'s default, so the check below shows that the simulator
        // echoes what it was sent.
        const Answer answer = sim.exchange(request, 0x0BAD);
        QCOMPARE(answer.serial, std::uint16_t{0x0BAD});
        QCOMPARE(int(answer.end_code), end_code);
        if (end_code != 0) {
            // The error information: the route, the command and the subcommand.
            QByteArray info = request.route;
            // Nine bytes in all. For the bit write to D they are 00 ff ff 03 00, then 01 14, then
            // 03 00. Text from a failed exchange() would not match them.
            append16(info, request.command);
            append16(info, request.subcommand);
            QCOMPARE(answer.data.toHex(), info.toHex());
        }
    }

    void refused_writes_change_nothing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Request>("write");
        QTest::newRow("bits to a word device") << QStringList{} << write_bit(D, 100);
        QTest::newRow("port without online write")
            << QStringList{"--no-online-write"} << write_word(D, 100, 9);
        // D101 is the first word beyond this range. The write covers D100 and D101, so its first
        // word would fit; the whole write must be refused, not just the second half.
        QTest::newRow("beyond the range")
            << QStringList{"--range", "D=101"}
            << Request{0x1401, 0x0002, D, 100, 2, QByteArray::fromHex("09000900"), local_route};
    }
    void refused_writes_change_nothing() {
        QFETCH(QStringList, args);
        QFETCH(Request, write);
        // D100 starts at 7, a value that none of the refused writes carries, so a write that got
        // through would show in the read below.
        Simulator sim(args << "--set"
                           << "D100=7");
        // Would also hold for exchange()'s own 0xFFFF; the read that follows has to succeed, which
        // shows that the simulator was there to answer.
        QVERIFY(sim.exchange(write).end_code != 0);
        const Answer read = sim.exchange(read_words(D, 100));
        QCOMPARE(read.end_code, std::uint16_t{0});
        QCOMPARE(read.data.toHex(), QByteArray("0700"));
    }

    // Several values are chosen to look valid if cut to 16 bits: 88536 would become port 23000,
    // 70000 would become 4464, -1 would become 65535 and program 65536 would become 0.
    void refused_command_lines_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("port beyond 65535")
            << QStringList{"--port", "88536"} << "bad value for --port: 88536 (0 .. 65535)";
        QTest::newRow("word value beyond 65535")
            << QStringList{"--set", "D100=70000"} << "--set D100=70000: 70000 does not fit a word";
        QTest::newRow("negative word value")
            << QStringList{"--set", "D100=-1"} << "--set D100=-1: -1 does not fit a word";
        QTest::newRow("bit value 2") << QStringList{"--set", "M5=2"} << "M5 cannot hold 2 (0 .. 1)";
        QTest::newRow("device beyond its range")
            << QStringList{"--set", "D18432=1"}
            << "D18432 is beyond the device's range (18432 points)";
        QTest::newRow("not a device") << QStringList{"--set", "Q5=1"} << "not a device: Q5";
        QTest::newRow("21 checkpoints")
            << QStringList{"--total", "21"} << "bad value for --total: 21 (0 .. 20)";
        QTest::newRow("program beyond a word")
            << QStringList{"--program", "65536"} << "bad value for --program: 65536 (0 .. 65535)";
        QTest::newRow("end code 0")
            << QStringList{"--end-code", "0"} << "bad value for --end-code: 0 (1 .. FFFF)";
        // End codes are read as hexadecimal, so 10000 is one more than FFFF.
        QTest::newRow("end code beyond a word")
            << QStringList{"--end-code", "10000"} << "bad value for --end-code: 10000 (1 .. FFFF)";
        QTest::newRow("step of 0 ms")
            << QStringList{"--step-ms", "0"} << "bad value for --step-ms: 0 (1 .. 3600000)";
        QTest::newRow("range of an unknown device")
            << QStringList{"--range", "Q=5"} << "not a device range: \"Q=5\"";
        // K multiplies by 1024: 4194304K is 4294967296, exactly one more than 32 bits can hold.
        QTest::newRow("range beyond 32 bits")
            << QStringList{"--range", "ZR=4194304K"} << "not a device range: \"ZR=4194304K\"";
        QTest::newRow("missing range file")
            << QStringList{"--ranges", "no-such-file"} << "cannot read no-such-file";
        QTest::newRow("listen on a host name")
            << QStringList{"--listen", "plc.example"}
            << "listen address \"plc.example\" is not an IPv4 or IPv6 address";
        QTest::newRow("listen on a dotted quad beyond 255")
            << QStringList{"--listen", "192.168.3.300"}
            << "listen address \"192.168.3.300\" is not an IPv4 or IPv6 address";
        // Begins like --listen, so it also shows that an option is not matched by its first
        // letters.
        QTest::newRow("unknown option")
            << QStringList{"--listen-on"} << "unknown option --listen-on";
    }

    // Standing in for the PLC on a network: it listens on the address it is given, says
    // where, and answers there.
    void listens_where_told_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("printed");
        // An empty address means that --listen is left off the command line altogether.
        QTest::newRow("default") << QString() << "127.0.0.1";
        QTest::newRow("every IPv4 address") << "0.0.0.0"
                                            << "0.0.0.0";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << "[::1]";
    }
    void listens_where_told() {
        QFETCH(QString, address);
        QFETCH(QString, printed);
        // Tries to listen on ::1 to find out whether the machine has it. The temporary server is
        // gone at the end of the condition and holds no port afterwards.
        if (address == "::1" && !QTcpServer().listen(QHostAddress::LocalHostIPv6))
            QSKIP("this machine has no IPv6 loopback");
        QStringList args{"--set", "D100=7"};
        if (!address.isEmpty())
            args << "--listen" << address;
        Simulator sim(args);
        QCOMPARE(sim.host(), printed);
        QVERIFY(sim.port() != 0);
        const Answer answer = sim.exchange(read_words(D, 100));
        QCOMPARE(answer.end_code, std::uint16_t{0});
        QCOMPARE(answer.data.toHex(), QByteArray("0700"));
    }
    // Starts the process directly, not through Simulator, because its exit code and standard error
    // are what is tested. A simulator that took the arguments would keep running and fail the
    // wait.
    void refused_command_lines() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QProcess process;
        process.start(simulator_binary(), args);
        QVERIFY(process.waitForFinished(5000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(error.startsWith("tolvar-plcsim: ") && error.contains(message), qPrintable(error));
    }

    // Each SIGHUP replaces the faults by those in the control file; a bad file keeps them.
    void control_file_switches_faults() {
        const QString control = dir.filePath("control");
        // The file is closed when the lambda returns, so the text is on disk before the signal
        // that makes the simulator read it.
        auto write_control = [&](const QByteArray& text) {
            QFile file(control);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        write_control("");
        Simulator sim({"--control", control, "--set", "D100=7"});
        QVERIFY(sim.port() != 0);
        struct Step {
            QByteArray text;
            QByteArray line; // the simulator's answer to the signal
            int end_code;    // of a word read of D100 afterwards
            bool accepted;
        };
        // The order matters, since a refused file leaves the state of the step before it. --refuse
        // is still in force in the two steps with bad files, hence their 0xFFFF, and the blank
        // file then clears it. The empty file after C056 shows that faults are replaced, not added
        // up.
        const Step steps[] = {
            {"--end-code C056\n", "faults: --end-code C056", 0xC056, true},
            {"", "faults: none", 0, true},
            {"--no-online-write\n--delay-ms 10", "faults: --no-online-write --delay-ms 10", 0,
             true},
            {"--refuse", "faults: --refuse", 0xFFFF, true},
            {"--refuse --bogus", "not a fault option: --bogus; faults unchanged", 0xFFFF, false},
            {"--delay-ms 99999999", "bad value for --delay-ms", 0xFFFF, false},
            {"  ", "faults: none", 0, true},
        };
        for (const Step& step : steps) {
            write_control(step.text);
            ::kill(static_cast<pid_t>(sim.pid()), SIGHUP);
            // The signal is handled at some later moment, so the read below must wait for this
            // line. Accepted faults are reported on standard output, refused ones on standard
            // error.
            const QByteArray line = sim.next_line(step.accepted);
            QVERIFY2(line.contains(step.line), line.constData());
            const Answer answer = sim.exchange(read_words(D, 100));
            QCOMPARE(int(answer.end_code), step.end_code);
            if (step.end_code == 0)
                QCOMPARE(answer.data.toHex(), QByteArray("0700"));
        }
    }

    // A hostile simulator shows each of its behaviours over a hundred requests, and an
    // answer that carries the right serial and no error carries the right value.
    void hostile_mode_shows_each_behaviour() {
        Simulator sim({"--hostile", "--set", "D100=7"});
        QVERIFY(sim.port() != 0);
        // The whole 17-byte answer to a read of D100 with serial 0x0102: length 4, end code 0 and
        // the value 7, low byte first.
        const QByteArray right =
            QByteArray::fromHex("d4000201000000ffff030004000000") + '\x07' + '\x00';
        struct Peer {
            QTcpSocket socket;
            QByteArray in;
            // Counted from the clock all peers share, which starts before the first connection; -1
            // until a byte has arrived.
            qint64 first_byte_ms = -1;
            bool closed = false; // a reset too: Qt reports it as the peer's close
        };
        // Held by pointer because the slots keep a Peer's address, which must not change when the
        // vector grows, and because a QTcpSocket cannot be moved.
        std::vector<std::unique_ptr<Peer>> peers;
        QElapsedTimer clock;
        clock.start();
        // All connections are open at once, so the slow answers overlap and one wait of 9.5 s
        // covers the hundred.
        for (int i = 0; i < 100; ++i) {
            auto peer = std::make_unique<Peer>();
            Peer* p = peer.get();
            connect(&p->socket, &QTcpSocket::readyRead, this, [p, &clock] {
                // An answer may come in several pieces; only the first one sets the time.
                if (p->first_byte_ms < 0)
                    p->first_byte_ms = clock.elapsed();
                p->in += p->socket.readAll();
            });
            connect(&p->socket, &QTcpSocket::disconnected, this, [p] { p->closed = true; });
            connect(&p->socket, &QTcpSocket::connected, this,
                    [p] { p->socket.write(frame(read_words(D, 100), 0x0102)); });
            p->socket.connectToHost("127.0.0.1", sim.port());
            peers.push_back(std::move(peer));
        }
        // The sockets connect, send and receive inside this wait, which runs the event loop.
        QTest::qWait(9500); // past the slowest answer (8 s)
        QSet<QString> seen;
        for (const auto& p : peers) {
            // The order of the cases matters. An empty answer is also a beginning of the right
            // one, so reset and silent are sorted out before truncated. A partial answer on a
            // connection still open counts as none of the seven.
            const bool whole = p->in.size() == right.size();
            if (whole && p->in == right)
                seen << (p->first_byte_ms >= 1000 ? "late" : "answer");
            else if (whole && p->in.left(2) == right.left(2) && le16(p->in, 2) != 0x0102)
                seen << "wrong serial";
            else if (p->in.isEmpty() && p->closed)
                seen << "reset";
            else if (p->in.isEmpty() && !p->closed)
                seen << "silent";
            else if (p->closed && right.startsWith(p->in))
                seen << "truncated";
            else if (!right.startsWith(p->in))
                seen << "garbage";
            // Whatever came, it must not pass as the right answer with another value.
            if (p->in.size() == right.size() && le16(p->in, 2) == 0x0102 && le16(p->in, 13) == 0)
                QCOMPARE(p->in.toHex(), right.toHex());
        }
        // Each behaviour has to turn up at least once among the hundred; how often does not
        // matter.
        const QSet<QString> all{"answer", "late",      "wrong serial", "reset",
                                "silent", "truncated", "garbage"};
        QCOMPARE(seen, all);
    }

    void default_device_names_are_those_of_the_demo_machine() {
        QString error;
        // An empty result means the file could not be read, and `error` then says why.
        auto demo = tolvar::plcsim::read_device_names(
            qEnvironmentVariable("TOLVAR_SOURCE_DIR") + "/demo/plc.ini", &error);
        QVERIFY2(demo, qPrintable(error));
        // The address and port stand in the same file but are not device names. What remains must
        // equal the defaults in full, so a device name changed in one place has to be changed in
        // the other.
        demo->remove("ip_address");
        demo->remove("port");
        QCOMPARE(tolvar::plcsim::default_device_names(), *demo);
    }
};

// No window is needed, but the sockets and processes do need the application object this main
// creates.
QTEST_GUILESS_MAIN(TestPlcSim)
#include "test_plcsim.moc"
