// Memory a thread frees inside its malloc arena, behind a block still in use, stays with
// the process until the heap is trimmed: release_free_heap gives it back to the system.
#include "shell/heap_release.h"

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

class TestHeapRelease : public QObject {
    Q_OBJECT

private slots:
    void freed_pictures_go_back_to_the_system() {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the trim is glibc's; a sanitizer brings its own allocator");
#endif
        constexpr std::size_t picture = 3 << 20;
        constexpr int pictures = 16;
        long before = 0;
        long kept = 0;
        long released = 0;
        std::thread([&] {
            before = anonymous_kib();
            // A large block mapped on its own and freed raises glibc's threshold for such
            // blocks: the pictures after it come out of this thread's arena.
            std::free(touched(8 << 20));
            std::vector<void*> blocks;
            blocks.reserve(pictures);
            for (int i = 0; i < pictures; ++i)
                blocks.push_back(touched(picture));
            // Behind them, still in use (too large for any free space before them): the
            // freed space is not the top of the heap, which glibc would trim by itself.
            void* still_used = touched(256 << 10);
            for (void* block : blocks)
                std::free(block);
            kept = anonymous_kib();
            tolvar::release_free_heap();
            released = anonymous_kib();
            std::free(still_used);
        }).join();
        const QString figures =
            QStringLiteral("anonymous memory: %1 KiB at first, %2 KiB after %3 KiB were freed, "
                           "%4 KiB after the trim")
                .arg(before)
                .arg(kept)
                .arg(long(picture / 1024) * pictures)
                .arg(released);
        // glibc keeps a good part of the freed pictures; the trim gives back all but a little.
        QVERIFY2(kept - before >= 8L * 1024, qPrintable(figures));
        QVERIFY2(released - before <= 2L * 1024, qPrintable(figures));
    }
};

QTEST_GUILESS_MAIN(TestHeapRelease)
#include "test_heap_release.moc"
