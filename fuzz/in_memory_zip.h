#pragma once
// A zip archive made in memory from named members, stored uncompressed, by libzip. The
// harnesses that fuzz what lies inside a workbook's package use it, so that libFuzzer's
// changes reach the XML rather than a deflate stream and its checksum.
#include "fuzz_check.h"
#include "xlsx/zip_archive.h"

#include <string>
#include <string_view>
#include <vector>
#include <zip.h>

namespace tolvar::fuzz {

struct ZipMember {
    std::string name;
    std::string_view bytes;
};

class InMemoryZip {
public:
    explicit InMemoryZip(const std::vector<ZipMember>& members)
        : bytes_(archive_bytes(members)) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive_)
            zip_source_free(source);
        zip_error_fini(&error);
    }
    ~InMemoryZip() {
        if (archive_)
            zip_discard(archive_);
    }
    InMemoryZip(const InMemoryZip&) = delete;
    InMemoryZip& operator=(const InMemoryZip&) = delete;

    // The archive as a file would hold it.
    const std::string& bytes() const { return bytes_; }

    // A member for the workbook reader's XML scanner.
    xlsx::ZipMemberStream open(const std::string& member) const {
        zip_file_t* file = archive_ ? zip_fopen(archive_, member.c_str(), 0) : nullptr;
        require(file != nullptr, "the harness's own archive opens");
        return {file, member, xlsx::default_member_limit};
    }

private:
    // What zip_close writes into a buffer; a member libzip refuses to add is left out.
    static std::string archive_bytes(const std::vector<ZipMember>& members) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_t* writer = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
        require(writer != nullptr, "libzip writes into memory");
        zip_source_keep(buffer); // for reading it after zip_close
        for (const ZipMember& m : members) {
            zip_source_t* data = zip_source_buffer(writer, m.bytes.data(), m.bytes.size(), 0);
            const zip_int64_t index =
                zip_file_add(writer, m.name.c_str(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(data);
            else
                zip_set_file_compression(writer, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
        require(zip_close(writer) == 0, "libzip finishes the archive");
        std::string bytes;
        if (zip_source_open(buffer) == 0) {
            char piece[4096];
            zip_int64_t got = 0;
            while ((got = zip_source_read(buffer, piece, sizeof piece)) > 0)
                bytes.append(piece, static_cast<std::size_t>(got));
            zip_source_close(buffer);
        }
        zip_source_free(buffer);
        zip_error_fini(&error);
        return bytes;
    }

    std::string bytes_;
    zip_t* archive_ = nullptr;
};

} // namespace tolvar::fuzz
