// Product catalogue load speed and memory, against openpyxl and against a single-threaded
// floor: inflating the same zip members and parsing their XML with pugixml (no cell
// handling). The three are measured interleaved, the same number of times each (their
// order turning from one round to the next), in wall time and in CPU time (all threads of
// the process), medians of the rounds. Once on the cores the process was given and once
// on two of them (TOLVAR_BENCH_TWO_CORES=2,3 picks which; otherwise the first two).
//
// bench_catalogue [--rounds N]  the whole run (N rounds up to 10,000 rows, a third of it
//                               at 100,000); writes its workbooks on first use
// bench_catalogue --peak PATH   (internal) loads PATH once and prints the peak memory rise
#include "common/bench_cores.h"
#include "catalogue/product_catalogue.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <pugixml.hpp>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>

namespace {

QString env_or(const char* name, const QString& fallback) {
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

QString source_dir() {
    return env_or("TOLVAR_SOURCE_DIR", QStringLiteral(TOLVAR_BENCH_SOURCE_DIR)) +
           QStringLiteral("/bench/catalogue");
}

QString data_dir() {
    return env_or("TOLVAR_BINARY_DIR", QStringLiteral(TOLVAR_BENCH_BINARY_DIR)) +
           QStringLiteral("/bench/catalogue/workbooks");
}

QString python() {
    return QStringLiteral(TOLVAR_BENCH_PYTHON);
}

QString workbook(int rows) {
    return data_dir() + QStringLiteral("/products_%1.xlsx").arg(rows);
}

bool run_python(const QStringList& args, QByteArray* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(python(), args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = p.readAllStandardOutput();
    return true;
}

std::size_t load_catalogue(const QString& path) {
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(path);
    if (!result.records)
        throw std::runtime_error(result.error.toStdString());
    return static_cast<std::size_t>(result.records->size());
}

// The same members the reader reads, inflated with libzip and parsed into a pugixml DOM.
std::size_t inflate_and_parse(const QString& path) {
    static const char* const members[] = {"_rels/.rels", "xl/workbook.xml",
                                          "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                          "xl/worksheets/sheet1.xml"};
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    std::size_t nodes = 0;
    for (const char* name : members) {
        zip_stat_t stat;
        zip_stat(archive, name, 0, &stat);
        std::string bytes(stat.size, '\0');
        zip_file_t* file = zip_fopen(archive, name, 0);
        zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        pugi::xml_document doc;
        doc.load_buffer_inplace(bytes.data(), bytes.size());
        nodes += doc.first_child() ? 1 : 0;
    }
    zip_discard(archive);
    return nodes;
}

// The peak resident size of this process image in KiB. Not getrusage's ru_maxrss: that
// one carries the parent's peak across fork and exec.
long peak_rss_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// What the records themselves hold: the list's elements and the text of their strings.
std::size_t catalogue_bytes(const tolvar::ProductList& records) {
    std::size_t bytes = 0;
    for (const tolvar::ProductRecord& r : records)
        bytes +=
            sizeof r + static_cast<std::size_t>(r.line.size() + r.program.size() + r.name.size()) *
                           sizeof(QChar);
    return bytes;
}

int measure_peak(const QString& path) {
    const long before = peak_rss_kib();
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(path);
    const long after = peak_rss_kib();
    if (!result.records)
        return 1;
    std::printf("%ld %zu\n", (after - before) * 1024, catalogue_bytes(*result.records));
    return 0;
}

bool ensure_workbooks() {
    if (QFileInfo::exists(workbook(100000)))
        return true;
    std::printf("Writing the benchmark workbooks to %s\n", qPrintable(data_dir()));
    return run_python({source_dir() + QStringLiteral("/make_workbooks.py"), data_dir()});
}

struct Sample {
    double wall_ms = 0;
    double cpu_ms = 0;
};

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Sample timed(const std::function<void()>& work) {
    const double cpu = process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {took.count(), process_cpu_ms() - cpu};
}

// openpyxl in a Python process of its own that loads a workbook each time it is asked.
class Openpyxl {
public:
    Openpyxl() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(python(), {source_dir() + QStringLiteral("/openpyxl_load.py")});
        if (answer() != "ready")
            throw std::runtime_error("openpyxl did not start");
    }
    ~Openpyxl() {
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    Openpyxl(const Openpyxl&) = delete;
    Openpyxl& operator=(const Openpyxl&) = delete;

    Sample load(const QString& path) {
        process_.write(QFile::encodeName(path) + '\n');
        const QList<QByteArray> figures = answer().split(' ');
        if (figures.size() != 2)
            throw std::runtime_error("openpyxl run failed");
        return {figures[0].toDouble(), figures[1].toDouble()};
    }

private:
    QByteArray answer() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(600000))
                return {};
        return process_.readLine().trimmed();
    }

    QProcess process_;
};

struct Series {
    std::vector<Sample> samples;
    double wall() const { return median(&Sample::wall_ms); }
    double cpu() const { return median(&Sample::cpu_ms); }

private:
    double median(double Sample::*field) const {
        std::vector<double> values;
        for (const Sample& s : samples)
            values.push_back(s.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

QString figures(const Series& s) {
    return QStringLiteral("%1 ms, cpu %2 ms").arg(s.wall(), 0, 'f', 2).arg(s.cpu(), 0, 'f', 2);
}

void run_pass(const QString& cores, int rounds) {
    Openpyxl openpyxl;
    std::printf("%s, medians of the same rounds on every side\n", qPrintable(cores));
    std::printf("%8s %6s %21s %21s %23s %16s %16s\n", "rows", "rounds", "catalogue (cpu)",
                "floor (cpu)", "openpyxl (cpu)", "openpyxl/x", "x/floor");
    for (const int rows : {1000, 10000, 100000}) {
        const QString path = workbook(rows);
        const int n = rows >= 100000 ? std::max(1, rounds / 3) : rounds;
        std::array<std::function<Sample()>, 3> sides = {
            [&] { return timed([&] { load_catalogue(path); }); },
            [&] { return timed([&] { inflate_and_parse(path); }); },
            [&] { return openpyxl.load(path); }};
        for (const auto& side : sides) // warm-up: files cached, code paged in
            side();
        std::array<Series, 3> series;
        for (int round = 0; round < n; ++round)
            for (std::size_t k = 0; k < sides.size(); ++k) {
                const std::size_t side = (k + static_cast<std::size_t>(round)) % sides.size();
                series[side].samples.push_back(sides[side]());
            }
        const Series& tolvar = series[0];
        const Series& floor = series[1];
        const Series& peer = series[2];
        std::printf("%8d %6d %9.2f (%7.2f) ms %9.2f (%7.2f) ms %10.1f (%7.1f) ms %7.1fx %6.1fx "
                    "%7.2fx %6.2fx\n",
                    rows, n, tolvar.wall(), tolvar.cpu(), floor.wall(), floor.cpu(), peer.wall(),
                    peer.cpu(), peer.wall() / tolvar.wall(), peer.cpu() / tolvar.cpu(),
                    tolvar.wall() / floor.wall(), tolvar.cpu() / floor.cpu());
        std::printf("@row\tcatalogue, %d rows, %s, median of %d\t%s\topenpyxl %s\t%s\t"
                    "openpyxl/x %.1fx (cpu %.1fx), x/floor %.2fx (cpu %.2fx)\t>= 30x openpyxl\n",
                    rows, qPrintable(cores), n, qPrintable(figures(tolvar)),
                    qPrintable(figures(peer)), qPrintable(figures(floor)),
                    peer.wall() / tolvar.wall(), peer.cpu() / tolvar.cpu(),
                    tolvar.wall() / floor.wall(), tolvar.cpu() / floor.cpu());
        std::fflush(stdout);
    }
}

int run(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak")
        return measure_peak(QString::fromLocal8Bit(argv[2]));
    const int rounds =
        argc == 3 && std::string(argv[1]) == "--rounds" ? std::max(1, std::atoi(argv[2])) : 15;
    if (!ensure_workbooks()) {
        std::fprintf(stderr, "cannot write the benchmark workbooks\n");
        return 1;
    }
    cpu_set_t given;
    sched_getaffinity(0, sizeof given, &given);
    const int count = CPU_COUNT(&given);
    run_pass(QStringLiteral("%1 cores").arg(count), rounds);
    if (count > 2) {
        const cpu_set_t two = tolvar::bench::two_cores_of(given);
        if (sched_setaffinity(0, sizeof two, &two) != 0)
            throw std::runtime_error("cannot move to two cores");
        run_pass(QStringLiteral("2 cores"), rounds);
    }

    // In a process of its own, so that the peak is this load's and no earlier run's.
    QProcess child;
    child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--peak"), workbook(100000)});
    child.waitForFinished(-1);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || figures.size() != 2) {
        std::fprintf(stderr, "peak memory measurement failed\n");
        return 1;
    }
    const double peak = figures[0].toDouble();
    const double own = figures[1].toDouble();
    std::printf("peak memory for 100000 rows: %.1f MiB rise, catalogue %.1f MiB, ratio %.2f\n",
                peak / (1 << 20), own / (1 << 20), peak / own);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_catalogue: %s\n", e.what());
        return 1;
    }
}
