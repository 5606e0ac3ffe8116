// Catalogue read time per cell against the shape of the workbook, for the same number of
// cells: one long row (its cells naming A1, B1 and C1 over and over: the last of each wins),
// one long column, a square-ish block, and many sheets (one row of three cells each, the
// catalogue the last of them). Every cell holds a shared string. The shapes are read in
// turn, round after round, and each one's median wall time is divided by its cells. The
// reading is linear when a shape's time per cell stays the same at every size; the goal is
// the worst shape within twice the best. A long column makes a record of every cell from
// twice the XML; many sheets are bound by libzip's work for each member as it opens the
// archive (an allocation or two and, unless TZ is set, mktime's look at /etc/localtime).
//
// bench_catalogue_shapes [--cells N[,N...]] [--rounds N]   writes its workbooks on first use
#include "catalogue/product_catalogue.h"
#include "workbook_writer.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tolvar::testing::SheetPart;
using tolvar::testing::WorkbookWriter;
using tolvar::testing::XmlPieces;

const std::string catalogue = "プログレス";
constexpr std::size_t table_size = 1000;

QString data_dir() {
    const QByteArray binary = qgetenv("TOLVAR_BINARY_DIR");
    return (binary.isEmpty() ? QStringLiteral(TOLVAR_BENCH_BINARY_DIR)
                             : QString::fromLocal8Bit(binary)) +
           QStringLiteral("/bench/catalogue/shapes");
}

std::string column_name(std::size_t column) { // 1 is "A"
    std::string name;
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

std::string cell(std::size_t column, std::size_t row, std::size_t k) {
    return "<c r=\"" + column_name(column) + std::to_string(row) + "\" t=\"s\"><v>" +
           std::to_string(k % table_size) + "</v></c>";
}

// Rows of `width` cells (the last one shorter) until `cells` are written.
XmlPieces block(std::size_t cells, std::size_t width) {
    return [cells, width, k = std::size_t{0}](std::string& out) mutable {
        if (k == cells)
            return false;
        const std::size_t row = k / width + 1;
        out += "<row r=\"" + std::to_string(row) + "\">";
        for (std::size_t column = 1; column <= width && k < cells; ++column, ++k)
            out += cell(column, row, k);
        out += "</row>";
        return true;
    };
}

// One row whose cells name A1, B1 and C1 in turn.
XmlPieces long_row(std::size_t cells) {
    return [cells, k = std::size_t{0}](std::string& out) mutable {
        if (k > cells)
            return false;
        if (k == 0)
            out += "<row r=\"1\">";
        for (const std::size_t end = std::min(cells, k + 1000); k < end; ++k)
            out += cell(k % 3 + 1, 1, k);
        if (k == cells) {
            out += "</row>";
            ++k;
        }
        return true;
    };
}

XmlPieces shared_items() {
    return [k = std::size_t{0}](std::string& out) mutable {
        if (k == table_size)
            return false;
        out += "<si><t>Name " + std::to_string(k++) + " ブラケット</t></si>";
        return true;
    };
}

struct Shape {
    const char* name;
    std::function<std::vector<SheetPart>(std::size_t cells)> sheets;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"long row",
         [](std::size_t n) {
             return std::vector<SheetPart>{{catalogue, long_row(n)}};
         }},
        {"long column",
         [](std::size_t n) {
             return std::vector<SheetPart>{{catalogue, block(n, 1)}};
         }},
        {"square-ish",
         [](std::size_t n) {
             const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(double(n))));
             return std::vector<SheetPart>{{catalogue, block(n, side)}};
         }},
        {"many sheets", [](std::size_t n) {
             std::vector<SheetPart> sheets;
             for (std::size_t i = 1; i < n / 3; ++i)
                 sheets.push_back({"S" + std::to_string(i), block(3, 3)});
             sheets.push_back({catalogue, block(3, 3)});
             return sheets;
         }}};
    return all;
}

QString workbook(const Shape& shape, std::size_t cells) {
    QString path = data_dir() + QStringLiteral("/%1_%2.xlsx")
                                    .arg(QString::fromLatin1(shape.name).replace(' ', '_'))
                                    .arg(cells);
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(data_dir());
        const QString partial = path + QStringLiteral(".part");
        WorkbookWriter(partial, 6).write(shape.sheets(cells), shared_items());
        QFile::remove(path);
        QFile::rename(partial, path);
    }
    return path;
}

double read_ms(const QString& path) {
    const auto start = std::chrono::steady_clock::now();
    const tolvar::CatalogueReadResult result = tolvar::read_product_workbook(path);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!result.records)
        throw std::runtime_error(result.error.toStdString());
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void run_size(std::size_t cells, int rounds) {
    std::vector<QString> paths;
    for (const Shape& shape : shapes())
        paths.push_back(workbook(shape, cells));
    for (const QString& path : paths) // warm-up: files cached, code paged in
        read_ms(path);
    std::vector<std::vector<double>> times(paths.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < paths.size(); ++k) {
            const std::size_t shape = (k + static_cast<std::size_t>(round)) % paths.size();
            times[shape].push_back(read_ms(paths[shape]));
        }
    std::vector<double> per_cell;
    QStringList figures;
    for (std::size_t s = 0; s < paths.size(); ++s) {
        const double ms = median(times[s]);
        per_cell.push_back(ms * 1e6 / double(cells));
        std::printf("%-12s %9zu cells %9.1f KiB %10.2f ms %8.1f ns/cell\n", shapes()[s].name, cells,
                    double(QFileInfo(paths[s]).size()) / 1024, ms, per_cell.back());
        figures << QStringLiteral("%1 %2 ns")
                       .arg(QString::fromLatin1(shapes()[s].name))
                       .arg(per_cell.back(), 0, 'f', 1);
    }
    const auto [best, worst] = std::minmax_element(per_cell.begin(), per_cell.end());
    std::printf("worst/best %.2fx\n", *worst / *best);
    std::printf("@row\tcatalogue read per cell by shape, %zu cells, median of %d\t%s\t-\t"
                "best %.1f ns\tworst/best %.2fx\tworst <= 2x best\n",
                cells, rounds, qPrintable(figures.join(QStringLiteral(", "))), *best,
                *worst / *best);
    std::fflush(stdout);
}

std::vector<std::size_t> cell_counts(const char* list) {
    std::vector<std::size_t> counts;
    for (const QByteArray& n : QByteArray(list).split(','))
        counts.push_back(n.toULongLong());
    return counts;
}

int run(int argc, char** argv) {
    std::vector<std::size_t> counts = {160000, 640000};
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--cells")
            counts = cell_counts(argv[i + 1]);
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    for (const std::size_t cells : counts)
        run_size(cells, rounds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_catalogue_shapes: %s\n", e.what());
        return 1;
    }
}
