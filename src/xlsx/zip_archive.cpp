#include "xlsx/zip_archive.h"

#include "xlsx/workbook_error.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

QString too_large(std::string_view member, std::size_t limit) {
    return QStringLiteral("zip member '%1' inflates to more than %2 MiB; refused as a zip bomb")
        .arg(member_name(member))
        .arg(limit >> 20);
}

} // namespace

ZipArchive::ZipArchive(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("file not found"));
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("not a regular file"));
    if (info.size() == 0)
        throw WorkbookError(QStringLiteral("file is empty"));
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive_)
        throw WorkbookError(open_error_text(code));
}

ZipArchive::~ZipArchive() {
    if (archive_)
        zip_discard(archive_);
}

bool ZipArchive::contains(std::string_view member) const {
    const std::string name(member);
    return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

ZipMemberStream ZipArchive::open(std::string_view member, std::size_t limit) const {
    const std::string name(member);
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        throw WorkbookError(QStringLiteral("zip member '%1' is missing").arg(member_name(member)));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        throw WorkbookError(QStringLiteral("cannot read zip member '%1': %2")
                                .arg(member_name(member), zip_strerror(archive_)));
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit)
        throw WorkbookError(too_large(member, limit));
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw WorkbookError(QStringLiteral("cannot open zip member '%1': %2")
                                .arg(member_name(member), zip_strerror(archive_)));
    return ZipMemberStream(file, name, limit);
}

std::string ZipArchive::read(std::string_view member, std::size_t limit) const {
    ZipMemberStream stream = open(member, limit);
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

ZipMemberStream::ZipMemberStream(zip_file* file, std::string member, std::size_t limit)
    : file_(file)
    , member_(std::move(member))
    , limit_(limit) {}

ZipMemberStream::~ZipMemberStream() {
    zip_fclose(file_);
}

std::size_t ZipMemberStream::read(char* out, std::size_t size) {
    // One byte beyond the limit is enough to tell a bomb from a member just at it.
    size = std::min(size, limit_ + 1 - total_);
    const zip_int64_t got = zip_fread(file_, out, size);
    if (got < 0)
        throw WorkbookError(QStringLiteral("damaged zip member '%1': %2")
                                .arg(member_name(member_), zip_file_strerror(file_)));
    total_ += static_cast<std::size_t>(got);
    if (total_ > limit_)
        throw WorkbookError(too_large(member_, limit_));
    return static_cast<std::size_t>(got);
}

} // namespace tolvar::xlsx
