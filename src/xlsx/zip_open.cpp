#include "xlsx/zip_open.h"

#include "xlsx/workbook_error.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <zip.h>

namespace tolvar::xlsx {
namespace {

// A member takes at least 76 bytes of the file (its local and central headers), so a file
// below this holds fewer than 3,500: opened in 40 ms or less, less than a thread's start
// costs for the small workbooks read most.
constexpr std::uint64_t opened_apart_from = std::uint64_t{256} << 10;

// Between the opening thread and the one waiting for it.
struct PendingOpen {
    std::mutex mutex;
    std::condition_variable_any opened;
    bool done = false;
    bool abandoned = false; // the waiter was stopped: the archive is the thread's to close
    zip* archive = nullptr;
    int code = 0;
};

void open_for(const std::shared_ptr<PendingOpen>& pending, const QByteArray& path) {
    int code = 0;
    zip* archive = zip_open(path.constData(), ZIP_RDONLY, &code);
    const std::lock_guard lock(pending->mutex);
    if (pending->abandoned) {
        if (archive)
            zip_discard(archive);
        return;
    }
    pending->archive = archive;
    pending->code = code;
    pending->done = true;
    pending->opened.notify_all();
}

} // namespace

zip* open_zip(const QByteArray& path, std::uint64_t file_bytes, const std::stop_token& stop,
              int& code) {
    throw_if_stopped(stop);
    const auto pending = std::make_shared<PendingOpen>();
    if (stop.stop_possible() && file_bytes >= opened_apart_from) {
        try {
            std::thread([pending, path] { open_for(pending, path); }).detach();
            std::unique_lock lock(pending->mutex);
            if (!pending->opened.wait(lock, stop, [&] { return pending->done; })) {
                pending->abandoned = true;
                throw_if_stopped(stop);
            }
            code = pending->code;
            return pending->archive;
        } catch (const std::system_error&) {
            // No thread to be had: opened here.
        }
    }
    return zip_open(path.constData(), ZIP_RDONLY, &code);
}

} // namespace tolvar::xlsx
