#pragma once
// Read access to the members of a zip file (the container of a workbook).
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace tolvar::xlsx {

// What a member of a small workbook may inflate to (read_limits.h); a member claiming or
// inflating to more than its limit is taken for a zip bomb and refused.
inline constexpr std::size_t default_member_limit = std::size_t{256} << 20;

// The inflated bytes of one member, read piece by piece; a large worksheet never has
// to be held in memory whole.
class ZipMemberStream {
public:
    // A stop request makes read() throw WorkbookError.
    ZipMemberStream(zip_file* file, std::string member, std::size_t limit,
                    std::stop_token stop = {});
    ~ZipMemberStream();
    ZipMemberStream(const ZipMemberStream&) = delete;
    ZipMemberStream& operator=(const ZipMemberStream&) = delete;

    // Up to `size` bytes into `out`; fewer only at the end, 0 there. Throws WorkbookError
    // when the member is damaged or inflates beyond the limit, or once a stop is requested
    // (looked at every megabyte).
    std::size_t read(char* out, std::size_t size);
    const std::string& member() const { return member_; }
    // The read's stop token, for the loops that work through what was read.
    const std::stop_token& stop_token() const { return stop_; }

    // Inflates ahead on a thread of its own into a few buffers, while the caller works
    // through what read() gave; also once part of the member has been read. From then
    // until this stream is destroyed, the archive it came from must not be used otherwise.
    // Without a thread to spare it reads as before.
    void start_read_ahead();

private:
    struct ReadAhead;
    std::size_t read_piece(char* out, std::size_t size);
    std::size_t read_ahead(char* out, std::size_t size);
    bool next_piece();
    void inflate_ahead();
    void inflate_piece(std::unique_ptr<char[]> bytes);

    zip_file* file_;
    std::string member_;
    std::size_t limit_;
    std::stop_token stop_;
    std::size_t total_ = 0;
    std::unique_ptr<ReadAhead> ahead_;
};

class ZipArchive {
public:
    // Throws WorkbookError when the file is missing, unreadable or not a zip archive, or
    // once `stop` is requested.
    explicit ZipArchive(const QString& path, const std::stop_token& stop = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The size of the file in bytes.
    std::uint64_t file_size() const { return file_size_; }

    // Member names are matched without regard to case, as the package format asks.
    bool contains(std::string_view member) const;

    // The inflated size the archive's directory gives for `member`; none when the member is
    // missing or the directory gives no size. A hint only: read() and open() check the
    // actual size.
    std::optional<std::size_t> declared_size(std::string_view member) const;

    // The inflated bytes of `member`; throws WorkbookError when it is missing, damaged,
    // or larger than `limit` (declared or actual size).
    std::string read(std::string_view member, std::size_t limit = default_member_limit,
                     std::stop_token stop = {}) const;

    // Opens `member` for reading in pieces; the declared size is checked against `limit`
    // here, the actual size while reading.
    ZipMemberStream open(std::string_view member, std::size_t limit = default_member_limit,
                         std::stop_token stop = {}) const;

private:
    // The index of `member`, or -1.
    std::int64_t locate(std::string_view member) const;

    zip* archive_ = nullptr;
    std::uint64_t file_size_ = 0;
};

} // namespace tolvar::xlsx
