#pragma once
// A libzip source for a member made as it is written, never held whole. `Member` gives
// open() (false: it cannot be read again), read(out, len) (the bytes it put) and size()
// (0: not known before it is made); the source owns it and deletes it when libzip is done.
#include <cstddef>
#include <zip.h>

namespace tolvar::testing {

template <typename Member> zip_int64_t stream_member(void* self, void* data, zip_uint64_t len,
                                                     zip_source_cmd_t cmd) {
    auto* member = static_cast<Member*>(self);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return member->open() ? 0 : -1;
    case ZIP_SOURCE_READ:
        return static_cast<zip_int64_t>(member->read(static_cast<char*>(data), len));
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        if (const std::size_t size = member->size()) {
            st->size = size;
            st->valid |= ZIP_STAT_SIZE;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete member;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// The source of `member` (made with new) for `archive`; null when libzip refuses it.
template <typename Member> zip_source_t* stream_source(zip_t* archive, Member* member) {
    zip_source_t* source = zip_source_function(archive, &stream_member<Member>, member);
    if (!source)
        delete member;
    return source;
}

} // namespace tolvar::testing
