#pragma once
// Read access to the members of a zip file (the container of a workbook).
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace tolvar::xlsx {

// No workbook part comes near this; a member claiming or inflating to more is taken
// for a zip bomb and refused before it can exhaust the station's memory.
inline constexpr std::size_t default_member_limit = std::size_t{256} << 20;

// The inflated bytes of one member, read piece by piece; a large worksheet never has
// to be held in memory whole.
class ZipMemberStream {
public:
    ZipMemberStream(zip_file* file, std::string member, std::size_t limit);
    ~ZipMemberStream();
    ZipMemberStream(const ZipMemberStream&) = delete;
    ZipMemberStream& operator=(const ZipMemberStream&) = delete;

    // Up to `size` bytes into `out`; fewer only at the end, 0 there. Throws WorkbookError
    // when the member is damaged or inflates beyond the limit.
    std::size_t read(char* out, std::size_t size);
    const std::string& member() const { return member_; }

    // Inflates ahead on a thread of its own into a few buffers, while the caller works
    // through what read() gave; also once part of the member has been read. From then
    // until this stream is destroyed, the archive it came from must not be used otherwise.
    // Without a thread to spare it reads as before.
    void start_read_ahead();

private:
    struct ReadAhead;
    std::size_t read_ahead(char* out, std::size_t size);
    bool next_piece();
    void inflate_ahead();
    void inflate_piece(std::unique_ptr<char[]> bytes);

    zip_file* file_;
    std::string member_;
    std::size_t limit_;
    std::size_t total_ = 0;
    std::unique_ptr<ReadAhead> ahead_;
};

class ZipArchive {
public:
    // Throws WorkbookError when the file is missing, unreadable or not a zip archive.
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Member names are matched without regard to case, as the package format asks.
    bool contains(std::string_view member) const;

    // The inflated size the archive's directory gives for `member`; none when the member is
    // missing or the directory gives no size. A hint only: read() and open() check the
    // actual size.
    std::optional<std::size_t> declared_size(std::string_view member) const;

    // The inflated bytes of `member`; throws WorkbookError when it is missing, damaged,
    // or larger than `limit` (declared or actual size).
    std::string read(std::string_view member, std::size_t limit = default_member_limit) const;

    // Opens `member` for reading in pieces; the declared size is checked against `limit`
    // here, the actual size while reading.
    ZipMemberStream open(std::string_view member, std::size_t limit = default_member_limit) const;

private:
    zip* archive_ = nullptr;
};

} // namespace tolvar::xlsx
