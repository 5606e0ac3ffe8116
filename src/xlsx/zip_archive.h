#pragma once
// Read access to the members of a zip file (the container of a workbook).
#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

struct zip;

namespace tolvar::xlsx {

// No workbook part comes near this; a member claiming or inflating to more is taken
// for a zip bomb and refused before it can exhaust the station's memory.
inline constexpr std::size_t default_member_limit = std::size_t{256} << 20;

class ZipArchive {
public:
    // Throws WorkbookError when the file is missing, unreadable or not a zip archive.
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Member names are matched without regard to case, as the package format asks.
    bool contains(std::string_view member) const;

    // The inflated bytes of `member`; throws WorkbookError when it is missing, damaged,
    // or larger than `limit` (declared or actual size).
    std::string read(std::string_view member, std::size_t limit = default_member_limit) const;

private:
    zip* archive_ = nullptr;
};

} // namespace tolvar::xlsx
