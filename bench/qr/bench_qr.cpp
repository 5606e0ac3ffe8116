// The QR code as a lookup makes it (generate_qr: symbol, 1-bit PNG in memory, decoded
// again) against segno writing the PNG of the same text into memory, for the program
// number "512" and a 60-character Japanese info line. The two sides take turns in rounds
// (the order swapped every round), the same number of calls each, so that both meet the
// same load; the figures are medians of single calls. Measured with the cores the program
// was started on and again on the first two of them.
#include "widgets/qr_code.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr int rounds = 20;
constexpr int calls_per_round = 50;

struct Text {
    const char* work;
    QString text;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The segno worker (segno_worker.py) on the cores of this process.
class Segno {
public:
    explicit Segno(const std::vector<Text>& texts) {
        QStringList arguments{QStringLiteral(TOLVAR_BENCH_SEGNO_WORKER)};
        for (const Text& text : texts)
            arguments << text.text;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TOLVAR_BENCH_PYTHON), arguments);
        if (read_line() != "ready")
            throw std::runtime_error("the segno worker did not start");
    }
    ~Segno() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    Segno(const Segno&) = delete;
    Segno& operator=(const Segno&) = delete;

    void run(int index, int count, std::vector<double>& times) {
        process_.write(QByteArray::number(index) + ' ' + QByteArray::number(count) + '\n');
        const QList<QByteArray> words = read_line().split(' ');
        if (words.size() != count)
            throw std::runtime_error("the segno worker gave no times");
        for (const QByteArray& word : words)
            times.push_back(word.toDouble());
    }

private:
    QByteArray read_line() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(60000))
                throw std::runtime_error("the segno worker stopped answering");
        return process_.readLine().trimmed();
    }

    QProcess process_;
};

void run_tolvar(const QString& text, int count, std::vector<double>& times) {
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QImage picture = tolvar::generate_qr(text);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (picture.isNull())
            throw std::runtime_error("no QR code");
    }
}

void measure(const std::vector<Text>& texts, const QString& cores) {
    Segno segno(texts);
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::vector<double> ours;
        std::vector<double> theirs;
        run_tolvar(texts[t].text, calls_per_round, ours); // warm-up, not counted
        ours.clear();
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                run_tolvar(texts[t].text, calls_per_round, ours);
                segno.run(int(t), calls_per_round, theirs);
            } else {
                segno.run(int(t), calls_per_round, theirs);
                run_tolvar(texts[t].text, calls_per_round, ours);
            }
        }
        const double tolvar_ms = median(ours);
        const double segno_ms = median(theirs);
        std::printf("%s, %s: Tolvar %.3f ms, segno %.3f ms (medians of %d calls each), "
                    "segno/Tolvar %.1fx\n",
                    texts[t].work, qPrintable(cores), tolvar_ms, segno_ms, rounds * calls_per_round,
                    segno_ms / tolvar_ms);
        std::printf("@row\t%s, %s\t%.3f ms\tsegno %.3f ms\t-\t%.1fx faster than segno\t"
                    "<= 0.3 ms and >= 10x segno\n",
                    texts[t].work, qPrintable(cores), tolvar_ms, segno_ms, segno_ms / tolvar_ms);
        std::fflush(stdout);
    }
}

int cpu_count(const cpu_set_t& set) {
    return CPU_COUNT(&set);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::vector<Text> texts{
        {"QR code \"512\", PNG in memory", QStringLiteral("512")},
        {"QR code, 60-character Japanese info line, PNG in memory",
         QString::fromUtf8("(512)   高精度ギアボックス組立ユニット タイプB2 "
                           "第二工場向け特別仕様 左右対称型精密加工部品一式\nP300t")},
    };
    try {
        cpu_set_t all;
        CPU_ZERO(&all);
        if (sched_getaffinity(0, sizeof all, &all) != 0)
            throw std::runtime_error("the cores of this process are unknown");
        measure(texts, QStringLiteral("%1 cores").arg(cpu_count(all)));
        if (cpu_count(all) > 2) {
            cpu_set_t two;
            CPU_ZERO(&two);
            for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
                if (CPU_ISSET(cpu, &all))
                    CPU_SET(cpu, &two);
            // The worker started after this inherits the two cores.
            if (sched_setaffinity(0, sizeof two, &two) != 0)
                throw std::runtime_error("cannot keep to two cores");
            measure(texts, QStringLiteral("2 cores"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_qr: %s\n", e.what());
        return 1;
    }
    return 0;
}
