// tolvar-plcsim: the simulated PLC as a command, for the demo and for trying the station
// without a machine. Options are described in README.md and by --help.
#include "plc_simulator.h"
#include "stop_requests.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <stdexcept>

using namespace tolvar::plcsim;

namespace {

// Goes to stdout for --help and to stderr after a bad command line. The option names, limits and
// defaults are repeated here by hand, so a change in parse() or fault_option() needs one here too.
const char* usage = R"(usage: tolvar-plcsim [options]
  --listen ADDRESS    IPv4 or IPv6 address to listen on (127.0.0.1); 0.0.0.0 or :: for every
                      address of this machine, to stand in for the PLC on the network
  --port N            TCP port (0, the default, picks a free one)
  --max-clients N     serve at most N clients at once; reset the connection beyond them,
                      as a CPU port configured for N clients does (0, the default: any number)
  --config FILE       plc.ini whose [plc] section names the machine's devices
  --program N         initial program word (0)
  --total N           checkpoints per run, 0 .. 20 (10)
  --step-ms N         time between checkpoints, 1 .. 3600000 (700)
  --ng                runs end bad
  --log               print every request
  --set DEV=VALUE     set a device before serving, e.g. --set D100=7 or M5=1 (repeatable; 0x.. for hex)
  --range DEV=POINTS  points of a device, e.g. --range D=32768 or D=32K (repeatable)
  --ranges FILE       a file of DEV=POINTS lines
  --delay-ms N        delay every answer
  --end-code HEX      refuse every request with this end code, 1 .. FFFF, e.g. C056
  --no-online-write   refuse every write with 0055, as a port without online-write permission
  --wrong-serial      answer with the wrong serial number
  --byte-at-a-time    send answers one byte per segment
  --close-mid-frame   send half an answer, then close
  --refuse            accept connections and close them at once
  --hostile           answer each request at random: right, garbage, wrong serial, truncated,
                      1 .. 8 s late, reset, or never
  --control FILE      on SIGHUP (Ctrl+Break on Windows), replace the fault options by
                      those written in FILE
  --help              print this and exit
)";

// A command line that cannot be served: main prints why, with the usage, and exits with 2.
struct UsageError {
    // Shown to the user as it stands, after the program's name or the control file's path.
    QString message;
};

// Leaves the parsing helpers by exception, so they need no error results. main() catches it for
// the command line and apply_control_file() for the control file.
[[noreturn]] void fail(const QString& message) {
    throw UsageError{message};
}

// Moves i onto the value, so that the caller's own ++i then steps past it: for "--port 5000" with
// i at 0 it returns "5000" and leaves i at 1. The next word is taken whatever it looks like, even
// if it starts with "--".
QString value_of(const QStringList& args, int& i) {
    if (i + 1 >= args.size())
        fail(args[i] + " needs a value");
    return args[++i];
}

// A whole number in min .. max; anything else is refused, never wrapped or cut.
int number(const QStringList& args, int& i, int min, int max, int base = 10) {
    // Bound before value_of() moves i, so the message below still names the option and not its
    // value.
    const QString& option = args[i];
    const QString text = value_of(args, i);
    bool ok = false;
    // Parsed as 64 bits and checked before the cast: 65537 for --port is refused instead of
    // becoming port 1. The message gives the limits in the same base, so --end-code shows 1 ..
    // FFFF.
    const qlonglong value = text.toLongLong(&ok, base);
    if (!ok || value < min || value > max)
        fail(QStringLiteral("bad value for %1: %2 (%3 .. %4)")
                 .arg(option, text, QString::number(min, base).toUpper(),
                      QString::number(max, base).toUpper()));
    return static_cast<int>(value);
}

// Stores into the table gathered so far, which a later --ranges passes on to read_ranges().
void add_range(SimulatorOptions& options, const QString& text) {
    QString error;
    const auto range = parse_range(text, &error);
    if (!range)
        fail(error);
    options.ranges.set(range->first, range->second);
}

// Splits DEVICE=VALUE and checks only the value; a bad device name comes to light in main(), when
// set_device() throws. Base 0 lets the prefix choose: 0x10 is 16, 10 is ten, and 010 is octal, so
// 8. Without exactly one "=", as in "D100" or "D100=1=2", ok stays false and the text is refused.
std::pair<QString, int> preset(const QString& text) {
    const QStringList parts = text.split('=');
    bool ok = false;
    const qlonglong value = parts.size() == 2 ? parts[1].trimmed().toLongLong(&ok, 0) : 0;
    if (!ok)
        fail("--set needs DEVICE=VALUE, not \"" + text + '"');
    if (value < 0 || value > 0xFFFF)
        fail(QStringLiteral("--set %1: %2 does not fit a word (0 .. 65535)").arg(text).arg(value));
    return {parts[0], static_cast<int>(value)};
}

void print(const LoggedRequest& r) {
    QStringList values;
    for (int v : r.values)
        values << QString::number(v);
    const double seconds = std::chrono::duration<double>(r.at.time_since_epoch()).count();
    std::printf("%.3f conn %d cmd %04X sub %04X %s x%u [%s] end %04X\n", seconds, r.connection,
                r.command, r.subcommand, r.device.toUtf8().constData(), r.points,
                values.join(' ').toUtf8().constData(), r.end_code);
    // Stdout is usually block-buffered when it is a pipe or a file; without the flush a reader
    // there would see requests late.
    std::fflush(stdout);
}

// Reads the fault option at args[i] into `faults`; false when args[i] is none.
bool fault_option(const QStringList& args, int& i, Faults& faults) {
    // Shared by the command line and the control file, so both accept the same faults. An option
    // with a value leaves i on that value, a plain switch leaves it where it is, and the caller's
    // loop steps on from there. A switch can only turn a fault on; turning one off takes a fresh
    // Faults.
    const QString& a = args[i];
    if (a == "--delay-ms")
        faults.answer_delay = std::chrono::milliseconds(number(args, i, 0, 3600000));
    else if (a == "--end-code")
        faults.end_code = static_cast<std::uint16_t>(number(args, i, 1, 0xFFFF, 16));
    else if (a == "--no-online-write")
        faults.refuse_writes = true;
    else if (a == "--wrong-serial")
        faults.wrong_serial = true;
    else if (a == "--byte-at-a-time")
        faults.byte_at_a_time = true;
    else if (a == "--close-mid-frame")
        faults.close_mid_frame = true;
    else if (a == "--refuse")
        faults.refuse_connections = true;
    else if (a == "--hostile")
        faults.hostile = true;
    else
        return false;
    return true;
}

// What parse() gathers. Presets and faults are kept here because the simulator they apply to is
// made only after the whole line has been accepted.
struct CommandLine {
    SimulatorOptions options;
    Faults faults;
    bool log = false;
    bool help = false;
    QString control; // the control file, read on SIGHUP
    // Kept in the order given, so that when a device is set twice the later value is written last.
    QList<std::pair<QString, int>> presets;
};

CommandLine parse(const QStringList& args) {
    CommandLine line;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--help" || a == "-h") {
            // Returns at once: words after --help are not checked, while a mistake before it is
            // still reported.
            line.help = true;
            return line;
        } else if (a == "--listen") {
            line.options.listen_address = value_of(args, i);
        } else if (a == "--port") {
            line.options.port = static_cast<std::uint16_t>(number(args, i, 0, 65535));
        } else if (a == "--max-clients") {
            line.options.max_clients = number(args, i, 0, 1000);
        } else if (a == "--config") {
            if (i + 1 >= args.size())
                fail("--config needs a file");
            QString error;
            const auto names = read_device_names(args[++i], &error);
            if (!names)
                fail(error);
            // Replaces the whole map; names from an earlier --config are not merged in.
            line.options.device_names = *names;
        } else if (a == "--program") {
            line.options.machine.program = number(args, i, 0, 65535);
        } else if (a == "--total") {
            line.options.machine.total_cp = number(args, i, 0, 20);
        } else if (a == "--step-ms") {
            line.options.machine.step = std::chrono::milliseconds(number(args, i, 1, 3600000));
        } else if (a == "--ng") {
            line.options.machine.ng = true;
        } else if (a == "--log") {
            line.log = true;
        } else if (a == "--set") {
            line.presets.append(preset(value_of(args, i)));
        } else if (a == "--range") {
            add_range(line.options, value_of(args, i));
        } else if (a == "--ranges") {
            QString error;
            const auto ranges = read_ranges(value_of(args, i), line.options.ranges, &error);
            if (!ranges)
                fail(error);
            line.options.ranges = *ranges;
        } else if (a == "--control") {
            line.control = value_of(args, i);
        } else if (!fault_option(args, i, line.faults)) {
            // Also catches stray values: in "--port 5000 6000" the 6000 ends up here.
            fail("unknown option " + a);
        }
    }
    return line;
}

// The control file holds fault options as the command line takes them, separated by
// blanks or lines; they replace every fault in force. An empty file switches all off.
// A file that cannot be read, or holds anything else, changes nothing.
void apply_control_file(const QString& path, PlcSimulator& simulator) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tolvar-plcsim: cannot read %s: %s\n", path.toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
        return;
    }
    const QStringList words =
        QString::fromUtf8(file.readAll()).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    // Starts from no faults and is handed over only once the whole file has been accepted. With
    // "--refuse --port 5" the first word is read, the second fails, and the simulator keeps the
    // faults it had.
    Faults faults;
    try {
        for (int i = 0; i < words.size(); ++i)
            if (!fault_option(words, i, faults))
                fail("not a fault option: " + words[i]);
    } catch (const UsageError& e) {
        // Caught here because main() calls this outside its try blocks; a typing mistake in the
        // file would otherwise end the running simulator.
        std::fprintf(stderr, "tolvar-plcsim: %s: %s; faults unchanged\n",
                     path.toLocal8Bit().constData(), e.message.toLocal8Bit().constData());
        return;
    }
    simulator.set_faults(faults);
    std::printf("faults: %s\n",
                words.isEmpty() ? "none" : words.join(' ').toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

// Exits with 0 after --help or a normal stop, 2 when the command line is at fault, and 1 when the
// simulator cannot start for another reason.
int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    CommandLine line;
    try {
        line = parse(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tolvar-plcsim: %s\n%s", e.message.toLocal8Bit().constData(), usage);
        return 2;
    }
    if (line.help) {
        std::fputs(usage, stdout);
        return 0;
    }

    // Before the server thread starts, which must not take the stop signals.
    StopRequests requests;
    PlcSimulator simulator(line.options);
    // A try block of its own, so that the message can name --set as the cause. Presets are written
    // before start(), so the first client already finds them.
    try {
        for (const auto& [name, value] : line.presets)
            simulator.set_device(name, value);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "tolvar-plcsim: --set: %s\n%s", e.what(), usage);
        return 2;
    }
    try {
        // Faults and the log listener are set before start(), so the first connection is already
        // subject to them. The invalid_argument handler must stay ahead of the general one, which
        // would otherwise take its errors and return 1 without the usage.
        simulator.set_faults(line.faults);
        if (line.log)
            simulator.set_log_listener(print);
        simulator.start();
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "tolvar-plcsim: %s\n%s", e.what(), usage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvar-plcsim: %s\n", e.what());
        return 1;
    }
    // Printed only after start(), since with port 0 the port is not chosen before. The flush lets
    // a script that reads this through a pipe learn the address at once.
    std::printf("listening on %s\n", simulator.endpoint_text().toUtf8().constData());
    std::fflush(stdout);

    // A reread request reads the control file (without one it is ignored); the others stop.
    while (requests.wait() == Request::reread)
        if (!line.control.isEmpty())
            apply_control_file(line.control, simulator);
    // The simulator is stopped first; only when that has returned is `requests` told so.
    simulator.stop();
    requests.stopped();
    return 0;
}
