#include "xlsx/zip_archive.h"

#include "xlsx/reader_thread.h"
#include "xlsx/workbook_error.h"
#include "xlsx/zip_open.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <zip.h>

namespace tolvar::xlsx {
namespace {

QString open_error_text(int code) {
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("not a zip archive (an .xlsx workbook is one)");
    case ZIP_ER_INCONS:
        return QStringLiteral("damaged zip archive (inconsistent directory)");
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        QString text = QStringLiteral("cannot open as zip archive: %1")
                           .arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return text;
    }
    }
}

QString member_name(std::string_view member) {
    return QString::fromUtf8(member.data(), static_cast<qsizetype>(member.size()));
}

// A member larger than its limit is taken for a zip bomb.
[[noreturn]] void fail_member_too_large(std::string_view member, std::size_t limit) {
    fail_too_large(QStringLiteral("zip member '%1' inflated").arg(member_name(member)),
                   byte_limit_text(limit));
}

// The most one call of zip_fread inflates, so that a stop request is looked at in between.
constexpr std::size_t read_piece_size = std::size_t{1} << 20;

} // namespace

ZipArchive::ZipArchive(const QString& path, const std::stop_token& stop) {
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("file not found"));
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("not a regular file"));
    if (info.size() == 0)
        throw WorkbookError(QStringLiteral("file is empty"));
    file_size_ = static_cast<std::uint64_t>(info.size());
    int code = 0;
    archive_ = open_zip(QFile::encodeName(path), file_size_, stop, code);
    if (!archive_)
        throw WorkbookError(open_error_text(code));
}

ZipArchive::~ZipArchive() {
    if (archive_)
        zip_discard(archive_);
}

// The name as written first: libzip finds it in its hash table, where a match without regard
// to case compares every member's name (tens of milliseconds for a workbook of 100,000 sheets).
std::int64_t ZipArchive::locate(std::string_view member) const {
    const std::string name(member);
    const zip_int64_t exact = zip_name_locate(archive_, name.c_str(), 0);
    return exact >= 0 ? exact : zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
}

bool ZipArchive::contains(std::string_view member) const {
    return locate(member) >= 0;
}

std::optional<std::size_t> ZipArchive::declared_size(std::string_view member) const {
    const zip_int64_t index = locate(member);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    return static_cast<std::size_t>(stat.size);
}

ZipMemberStream ZipArchive::open(std::string_view member, std::size_t limit,
                                 std::stop_token stop) const {
    const std::string name(member);
    const zip_int64_t index = locate(member);
    if (index < 0)
        throw WorkbookError(QStringLiteral("zip member '%1' is missing").arg(member_name(member)));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        throw WorkbookError(QStringLiteral("cannot read zip member '%1': %2")
                                .arg(member_name(member), zip_strerror(archive_)));
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit)
        fail_member_too_large(member, limit);
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw WorkbookError(QStringLiteral("cannot open zip member '%1': %2")
                                .arg(member_name(member), zip_strerror(archive_)));
    return ZipMemberStream(file, name, limit, std::move(stop));
}

std::string ZipArchive::read(std::string_view member, std::size_t limit,
                             std::stop_token stop) const {
    ZipMemberStream stream = open(member, limit, std::move(stop));
    std::string bytes;
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(std::max<std::size_t>(4096, bytes.size() * 2));
        const std::size_t got = stream.read(bytes.data() + used, bytes.size() - used);
        if (got == 0)
            break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

// What the inflating thread has made and the reading side not yet taken: whole buffers in
// order, then possibly the end or the reason it stopped.
struct ZipMemberStream::ReadAhead {
    static constexpr std::size_t buffer_size = std::size_t{64} * 1024;
    static constexpr std::size_t buffers_ahead = 8;

    struct Buffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    // Held by whichever side inflates the next piece, until it is among the filled ones:
    // the pieces stay in order whoever makes them. Taken before `mutex`.
    std::mutex inflating;
    std::size_t made = 0; // bytes inflated, under `inflating`

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Buffer> filled;
    std::vector<Buffer> spare;
    bool finished = false; // nothing follows the filled buffers
    bool damaged = false;  // ... because inflating failed, for this reason:
    QString damage;
    bool stop = false; // the stream is being destroyed
    Buffer current;    // the reading side's, from `taken` on
    std::size_t taken = 0;
    std::thread thread;

    // Under `mutex`: the bytes of a spare buffer, or none.
    std::unique_ptr<char[]> take_spare() {
        if (spare.empty())
            return {};
        std::unique_ptr<char[]> bytes = std::move(spare.back().bytes);
        spare.pop_back();
        return bytes;
    }
};

ZipMemberStream::ZipMemberStream(zip_file* file, std::string member, std::size_t limit,
                                 std::stop_token stop)
    : file_(file)
    , member_(std::move(member))
    , limit_(limit)
    , stop_(std::move(stop)) {}

ZipMemberStream::~ZipMemberStream() {
    if (ahead_) {
        {
            const std::lock_guard lock(ahead_->mutex);
            ahead_->stop = true;
        }
        ahead_->changed.notify_all();
        ahead_->thread.join();
    }
    zip_fclose(file_);
}

void ZipMemberStream::start_read_ahead() {
    if (ahead_)
        return;
    ahead_ = std::make_unique<ReadAhead>();
    ahead_->made = total_; // what read() gave before
    try {
        ahead_->thread = start_reader_thread([this] { inflate_ahead(); });
    } catch (const std::system_error&) {
        ahead_.reset(); // no thread to be had: inflate on demand
    }
}

void ZipMemberStream::inflate_ahead() {
    ReadAhead& a = *ahead_;
    for (;;) {
        std::unique_ptr<char[]> bytes;
        {
            std::unique_lock lock(a.mutex);
            a.changed.wait(lock, [&] {
                return a.stop || a.finished || a.filled.size() < ReadAhead::buffers_ahead;
            });
            if (a.stop || a.finished)
                return;
            bytes = a.take_spare();
        }
        const std::lock_guard inflating(a.inflating);
        inflate_piece(std::move(bytes));
    }
}

// Under `inflating`: the next piece into the filled buffers, or the end (also when the
// other side got there first).
void ZipMemberStream::inflate_piece(std::unique_ptr<char[]> bytes) {
    ReadAhead& a = *ahead_;
    {
        const std::lock_guard lock(a.mutex);
        if (a.finished)
            return;
    }
    ReadAhead::Buffer buffer{std::move(bytes)};
    if (!buffer.bytes)
        buffer.bytes = std::make_unique_for_overwrite<char[]>(ReadAhead::buffer_size);
    // Up to one byte beyond the limit, so that read() can tell a bomb as it always did.
    const std::size_t wanted = std::min(ReadAhead::buffer_size, limit_ + 1 - a.made);
    const zip_int64_t got = wanted == 0 ? 0 : zip_fread(file_, buffer.bytes.get(), wanted);
    {
        const std::lock_guard lock(a.mutex);
        if (got < 0) {
            a.damaged = true;
            a.damage = QString::fromUtf8(zip_file_strerror(file_));
        }
        if (got <= 0) {
            a.finished = true;
        } else {
            buffer.size = static_cast<std::size_t>(got);
            a.made += buffer.size;
            a.filled.push_back(std::move(buffer));
        }
    }
    a.changed.notify_all();
}

// Makes the next piece the current one; false at the end. The thread's piece if it has
// one ready; otherwise the piece is inflated here rather than waited for: on a busy
// machine the thread may wait for a core while this one has it.
bool ZipMemberStream::next_piece() {
    ReadAhead& a = *ahead_;
    const auto take_filled = [&] {
        if (a.filled.empty())
            return false;
        a.current = std::move(a.filled.front());
        a.filled.pop_front();
        a.taken = 0;
        return true;
    };
    for (;;) {
        std::unique_ptr<char[]> bytes;
        std::unique_lock<std::mutex> inflating;
        {
            const std::lock_guard lock(a.mutex);
            if (a.current.bytes) {
                a.spare.push_back(std::move(a.current));
                a.current = {};
                a.taken = 0;
                a.changed.notify_all();
            }
            if (take_filled())
                return true;
            if (a.finished) {
                if (a.damaged)
                    throw WorkbookError(QStringLiteral("damaged zip member '%1': %2")
                                            .arg(member_name(member_), a.damage));
                return false;
            }
            // While the thread makes a piece, that piece comes next: it is taken on a later
            // turn. This side asks again rather than sleeping on the lock: a core gone to
            // sleep may take milliseconds to wake on a busy machine, longer than the piece.
            // (Trying the lock under `mutex` cannot block.)
            inflating = std::unique_lock(a.inflating, std::try_to_lock);
            if (inflating)
                bytes = a.take_spare();
        }
        if (inflating)
            inflate_piece(std::move(bytes));
        else
            std::this_thread::yield();
    }
}

// As zip_fread would: `size` bytes, fewer only at the end, nothing when inflating fails
// before the last of them.
std::size_t ZipMemberStream::read_ahead(char* out, std::size_t size) {
    ReadAhead& a = *ahead_;
    std::size_t got = 0;
    while (got < size) {
        if (a.taken == a.current.size && !next_piece())
            break;
        const std::size_t n = std::min(size - got, a.current.size - a.taken);
        std::memcpy(out + got, a.current.bytes.get() + a.taken, n);
        a.taken += n;
        got += n;
    }
    return got;
}

std::size_t ZipMemberStream::read(char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = read_piece(out + got, std::min(size - got, read_piece_size));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// read() of at most read_piece_size bytes.
std::size_t ZipMemberStream::read_piece(char* out, std::size_t size) {
    throw_if_stopped(stop_);
    // One byte beyond the limit is enough to tell a bomb from a member just at it.
    size = std::min(size, limit_ + 1 - total_);
    std::size_t got = 0;
    if (ahead_) {
        got = read_ahead(out, size);
    } else {
        const zip_int64_t n = zip_fread(file_, out, size);
        if (n < 0)
            throw WorkbookError(QStringLiteral("damaged zip member '%1': %2")
                                    .arg(member_name(member_), zip_file_strerror(file_)));
        got = static_cast<std::size_t>(n);
    }
    total_ += got;
    if (total_ > limit_)
        fail_member_too_large(member_, limit_);
    return got;
}

} // namespace tolvar::xlsx
