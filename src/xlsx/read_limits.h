#pragma once
// What reading one workbook may take. The floors hold against hostile workbooks of a few
// kilobytes whose XML inflates to hundreds of megabytes; above them the limits grow with
// the workbook's file, so that the largest catalogue a spreadsheet program saves reads
// (1,048,576 rows, names of 255 characters in the shared-string table) while no file can
// make the reader hold more than a fixed multiple of its own size.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tolvar::xlsx {

// No part of a small workbook comes near this.
inline constexpr std::size_t member_limit_floor = std::size_t{256} << 20;

// Inflated bytes a member may have per byte of the file beyond the floor (deflate packs at
// most 1032 into one). The largest catalogue of the tests (1,048,575 names repeating most of
// their text, a file of 32 MB) has a table of 16 bytes of XML a byte of its file, taking 18
// in memory: the limits leave room for workbooks that pack three times better.
inline constexpr std::size_t member_bytes_per_file_byte = 128;

struct ReadLimits {
    std::size_t member = member_limit_floor; // bytes one zip member may inflate to
    // Bytes the shared-string table may take in memory: half a member's limit. Its XML
    // takes 2-4 bytes of memory per byte for real text, 16 for empty items: a few hundred
    // kilobytes of compressed `<si/>` would otherwise make gigabytes of strings.
    std::size_t shared_strings = member_limit_floor / 2;

    static ReadLimits for_file(std::uint64_t file_bytes) {
        const std::uint64_t scaled =
            std::min<std::uint64_t>(file_bytes, SIZE_MAX / 2 / member_bytes_per_file_byte) *
            member_bytes_per_file_byte;
        const auto member = std::max(member_limit_floor, static_cast<std::size_t>(scaled));
        return {member, member / 2};
    }
};

} // namespace tolvar::xlsx
