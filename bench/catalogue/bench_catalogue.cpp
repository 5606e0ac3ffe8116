// Product catalogue load speed and memory, against openpyxl and against the floor of
// inflating the same zip members and parsing their XML with pugixml (no cell handling).
//
// bench_catalogue            the whole run; writes its workbooks on first use
// bench_catalogue --peak PATH   (internal) loads PATH once and prints the peak memory rise
#include "shell/product_catalogue.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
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

// Best of `runs` wall times in milliseconds: the least disturbed run.
double best_ms(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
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

int run(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak")
        return measure_peak(QString::fromLocal8Bit(argv[2]));
    if (!ensure_workbooks()) {
        std::fprintf(stderr, "cannot write the benchmark workbooks\n");
        return 1;
    }

    std::printf("%8s %12s %12s %12s %10s %10s\n", "rows", "catalogue", "floor", "openpyxl",
                "vs floor", "openpyxl/x");
    for (const int rows : {1000, 10000, 100000}) {
        const QString path = workbook(rows);
        const int runs = rows >= 100000 ? 7 : 30;
        const double catalogue = best_ms(runs, [&] { load_catalogue(path); });
        const double floor = best_ms(runs, [&] { inflate_and_parse(path); });
        QByteArray openpyxl_out;
        if (!run_python({source_dir() + QStringLiteral("/openpyxl_load.py"), path,
                         QString::number(rows >= 100000 ? 1 : 3)},
                        &openpyxl_out)) {
            std::fprintf(stderr, "openpyxl run failed\n");
            return 1;
        }
        const double openpyxl = openpyxl_out.trimmed().toDouble();
        std::printf("%8d %9.2f ms %9.2f ms %9.1f ms %9.2fx %9.1fx\n", rows, catalogue, floor,
                    openpyxl, catalogue / floor, openpyxl / catalogue);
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
