// With the station's malloc setting, pictures of a few megabytes that a thread frees go
// back to the system, even after a larger block was freed before them and with a block
// still in use behind them (where glibc by default keeps them in the thread's arena).
#include "shell/malloc_tuning.h"

#include <QFile>
#include <QTest>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The process's anonymous resident memory in KiB (Linux).
long anonymous_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLong();
    return -1;
}

// A block with every page written (through volatile, so that no write is left out).
void* touched(std::size_t size) {
    auto* block = static_cast<volatile char*>(std::malloc(size));
    for (std::size_t at = 0; at < size; at += 4096)
        block[at] = 1;
    return const_cast<char*>(block);
}

} // namespace

class TestMallocTuning : public QObject {
    Q_OBJECT

private slots:
    void freed_pictures_go_back_to_the_system() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the setting is glibc's; a sanitizer brings its own allocator");
#endif
        tolvar::keep_large_blocks_out_of_arenas();
        constexpr std::size_t picture = 3 << 20;
        constexpr int pictures = 16;
        long before = 0;
        long after = 0;
        std::thread([&] {
            before = anonymous_kib();
            // A frame buffer freed: by default glibc would now serve blocks up to its size
            // from this thread's arena.
            std::free(touched(8 << 20));
            std::vector<void*> blocks;
            blocks.reserve(pictures);
            for (int i = 0; i < pictures; ++i)
                blocks.push_back(touched(picture));
            // Behind them, still in use (too large for any free space before them), so the
            // freed space would not be the top of the heap, which glibc trims by itself.
            void* still_used = touched(256 << 10);
            for (void* block : blocks)
                std::free(block);
            after = anonymous_kib();
            std::free(still_used);
        }).join();
        QVERIFY2(after - before <= 2L * 1024,
                 qPrintable(QStringLiteral("anonymous memory: %1 KiB at first, %2 KiB after %3 "
                                           "KiB of pictures were made and freed")
                                .arg(before)
                                .arg(after)
                                .arg(long(picture / 1024) * pictures)));
    }
};

QTEST_GUILESS_MAIN(TestMallocTuning)
#include "test_malloc_tuning.moc"
