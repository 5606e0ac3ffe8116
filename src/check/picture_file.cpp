/*
 * Judges whether a picture file can be shown, without asking for its pixels. The file's bytes are
 * mapped, its format is taken from the first of them, and a PNG's chunks or a JPEG's segments are
 * walked to their end mark. Only when that walk finds no fault is Qt's reader asked whether it
 * supports the picture and what size the header gives. The steps share one PictureInspection, and
 * the first fault ends the work, so warnings are added to pictures without a fault. The two
 * walkers skip the signature unchecked: the format must have been sniffed before.
 */
#include "check/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <cstring>

namespace tolvar {
namespace {

// The caller makes sure that four bytes are there from `at`. Each goes through quint8 first,
// because a signed char of 0xFF would widen to 0xFFFFFFFF and spoil the higher bytes. 00 00 00 0D
// gives 13.
quint32 big_endian32(QByteArrayView b, qsizetype at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 |
           quint32(quint8(b[at + 2])) << 8 | quint32(quint8(b[at + 3]));
}

// Needs two bytes from `at`. The result lies between 0 and 65535, so adding it to an offset is
// harmless in qsizetype.
int big_endian16(QByteArrayView b, qsizetype at) {
    return int(quint8(b[at])) << 8 | int(quint8(b[at + 1]));
}

// The callers pass the size of the data as `at`, so the number in the message is how many bytes
// the file has.
QString cut_short(qsizetype at, const char* what) {
    return QStringLiteral("its data stop at byte %1, %2 (a file cut short while being copied?)")
        .arg(at)
        .arg(QLatin1String(what));
}

// The offset of the next marker in a JPEG's entropy-coded data from `at`: a 0xFF that is
// neither a stuffed 0xFF 0x00 nor a restart marker; -1 when the data end first.
qsizetype next_marker_in_scan(QByteArrayView b, qsizetype at) {
    // A marker takes two bytes. The last byte is left out of the search, so `b[at + 1]` exists for
    // whatever memchr finds.
    while (at + 1 < b.size()) {
        const void* found = std::memchr(b.data() + at, 0xFF, std::size_t(b.size() - at - 1));
        if (!found)
            return -1;
        at = static_cast<const char*>(found) - b.data();
        const quint8 next = quint8(b[at + 1]);
        if (next != 0x00 && next != 0xFF && (next < 0xD0 || next > 0xD7))
            return at;
        // After 0xFF 0xFF the step is one byte, since the second 0xFF may itself open the marker:
        // in FF FF D9 the offset returned is that of the second FF. A stuffed zero or a restart
        // marker is skipped whole.
        at += next == 0xFF ? 1 : 2;
    }
    return -1;
}

// The endings of each format the station names its pictures with.
bool ending_fits(const QString& path, const QString& format) {
    // Lowered first, so "A.JPG" fits a JPEG. Anything but "png" is judged as JPEG, so the caller
    // asks only for these two formats.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return format == QLatin1String("png")
               ? suffix == QLatin1String("png")
               : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

void read_header(const QString& path, PictureInspection& found) {
    QImageReader reader(path);
    // Makes Qt go by the content and not by the file's ending. A JPEG named .png then still reads,
    // and the wrong ending stays a warning instead of a fault.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        // `found.format` must have been sniffed by now: it decides between "not a picture" and a
        // known format for which this computer has no decoder.
        found.fault = found.format.isEmpty()
                          ? QStringLiteral("not a picture (neither PNG nor JPEG)")
                          : QStringLiteral("a %1 picture, which the station cannot decode here; "
                                           "save it as PNG or JPEG")
                                .arg(found.format.toUpper());
        return;
    }
    found.size = reader.size();
    if (!found.size.isValid() || found.size.isEmpty()) {
        found.fault = QStringLiteral("its header gives no size: %1").arg(reader.errorString());
        return;
    }
}

} // namespace

QString sniff_picture_format(QByteArrayView b) {
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    // The third byte is the 0xFF that opens the marker after the start-of-image marker FF D8.
    if (b.size() >= 3 && quint8(b[0]) == 0xFF && quint8(b[1]) == 0xD8 && quint8(b[2]) == 0xFF)
        return QStringLiteral("jpeg");
    // RIFF holds other kinds of data too, so bytes 8 to 11 must name WEBP. The size is tested
    // first because `sliced(8, 4)` needs 12 bytes.
    if (b.size() >= 12 && b.startsWith("RIFF") && b.sliced(8, 4) == "WEBP")
        return QStringLiteral("webp");
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return QStringLiteral("gif");
    if (b.startsWith("BM"))
        return QStringLiteral("bmp");
    // The length 4 is given for the second signature because a view of a literal ends at its first
    // zero byte: without it, "MM" alone would match.
    if (b.startsWith("II*\0") || b.startsWith(QByteArrayView("MM\0*", 4)))
        return QStringLiteral("tiff");
    return {};
}

// A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the 12 bytes
// beside the data. The walk reads lengths and types; it does not compute the checksums. An IHDR of
// 13 bytes at offset 8 puts the next chunk at 8 + 12 + 13 = 33.
QString png_end_fault(QByteArrayView b) {
    qsizetype at = 8; // past the signature
    bool first = true;
    while (at + 12 <= b.size()) {
        const quint32 length = big_endian32(b, at);
        const QByteArrayView type = b.sliced(at + 4, 4);
        if (first && type != "IHDR")
            return QStringLiteral("its first chunk is not the header (IHDR)");
        first = false;
        // The loop's condition keeps the remainder from being negative. Comparing the length with
        // what is left, before `at` moves, keeps `at` within the data.
        if (length > quint32(b.size() - at - 12))
            return cut_short(b.size(), "inside a chunk");
        at += 12 + qsizetype(length);
        // Tested after the length, so an IEND whose own checksum is cut off still counts as a
        // fault. Bytes behind IEND are ignored.
        if (type == "IEND")
            return {};
    }
    return cut_short(b.size(), "before the end chunk (IEND)");
}

QString jpeg_end_fault(QByteArrayView b) {
    qsizetype at = 2; // past the start-of-image marker
    while (at + 1 < b.size()) {
        // Segments follow one another without gaps, so outside the scan data `at` must stand on a
        // 0xFF; anything else means that a length or the data are wrong.
        if (quint8(b[at]) != 0xFF)
            return QStringLiteral("byte %1 is no segment marker: the data are damaged").arg(at);
        const quint8 marker = quint8(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // The end-of-image marker: whatever follows it in the file is ignored.
        if (marker == 0xD9)
            return {};
        // These markers stand alone, without a length field; reading one would take the next
        // marker's bytes for a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (at + 4 > b.size())
            return cut_short(b.size(), "inside a segment header");
        // The length counts its own two bytes but not the marker's two. A segment at offset 2 with
        // length 16 ends at 2 + 2 + 16 = 20, and a length below 2 cannot be right.
        const int length = big_endian16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size())
            return cut_short(b.size(), "inside a segment");
        at += 2 + length;
        // The jump above passed the scan's header only. The walk goes on from the marker behind
        // the scan data, because a progressive JPEG has several scans with segments between them.
        if (marker == 0xDA) { // start of scan: the entropy-coded data run to the next marker
            at = next_marker_in_scan(b, at);
            if (at < 0)
                return cut_short(b.size(), "inside the picture data, before the end marker");
        }
    }
    return cut_short(b.size(), "before the end marker");
}

PictureInspection inspect_picture(const QString& path) {
    PictureInspection found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        found.fault = file.errorString();
        return found;
    }
    if (file.size() == 0) {
        found.fault = QStringLiteral("the file is empty");
        return found;
    }
    // Mapped, not read: a catalogue's pictures are many megabytes each.
    const uchar* mapped = file.map(0, file.size());
    // Read whole only when mapping fails. `read` and `file` must both outlive `bytes`, which
    // points into one or the other and owns nothing.
    const QByteArray read = mapped ? QByteArray() : file.readAll();
    const QByteArrayView bytes =
        mapped ? QByteArrayView(reinterpret_cast<const char*>(mapped), file.size())
               : QByteArrayView(read);
    found.format = sniff_picture_format(bytes);
    const bool png = found.format == QLatin1String("png");
    const bool jpeg = found.format == QLatin1String("jpeg");
    // The data's end first: a file cut short may lack even the rest of its header.
    found.fault = png ? png_end_fault(bytes) : jpeg ? jpeg_end_fault(bytes) : QString();
    // Opens the file a second time, by its path. It is skipped after a fault, which would
    // otherwise be overwritten by a vaguer one.
    if (found.fault.isEmpty())
        read_header(path, found);
    if (!found.fault.isEmpty())
        return found;
    if (!png && !jpeg)
        found.warnings << QStringLiteral("a %1 picture: shown only where the image plugin for it "
                                         "is installed; save it as PNG or JPEG")
                              .arg(found.format.isEmpty()
                                       ? QStringLiteral("picture of another format")
                                       : found.format.toUpper());
    // Reached only by pictures that Qt can read, so a wrong ending is a warning here, not a fault.
    if ((png || jpeg) && !ending_fits(path, found.format))
        found.warnings << QStringLiteral("a %1 picture under the ending .%2: it shows, but give "
                                         "it the ending of its format")
                              .arg(found.format.toUpper(), QFileInfo(path).suffix());
    return found;
}

} // namespace tolvar
