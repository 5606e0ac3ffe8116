/*
 * Holds the table of device kinds and everything derived from it: names parsed to code and number,
 * labels, point limits and the memory itself. Code and number together identify a point
 * throughout, and the table entry for the code decides number base and bit or word behaviour.
 * DeviceRanges lays configured limits over the table's defaults. DeviceMemory stores only non-zero
 * points and checks no range, so a caller has to compare an access with DeviceRanges first.
 */
#include "sim_devices.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <limits>

namespace tolvar::plcsim {
namespace {

constexpr std::uint32_t k = 1024;

// Longest symbols first: "STS" before "SD", "DX" before "D", "ZR" before "Z". The points
// are those an R08CPU's standard parameters allot (README.md lists them).
constexpr std::array<DeviceKind, 31> kinds{{
    {"STS", 0xC7, false, true, 0},     {"STC", 0xC6, false, true, 0},
    {"STN", 0xC8, false, false, 0},    {"LTN", 0x52, false, false, 1 * k},
    {"LCN", 0x56, false, false, 512},  {"SM", 0x91, false, true, 4 * k},
    {"SD", 0xA9, false, false, 4 * k}, {"TS", 0xC1, false, true, 1 * k},
    {"TC", 0xC0, false, true, 1 * k},  {"TN", 0xC2, false, false, 1 * k},
    {"CS", 0xC4, false, true, 512},    {"CC", 0xC3, false, true, 512},
    {"CN", 0xC5, false, false, 512},   {"SB", 0xA1, true, true, 2 * k},
    {"SW", 0xB5, true, false, 2 * k},  {"DX", 0xA2, true, true, 12 * k},
    {"DY", 0xA3, true, true, 12 * k},  {"ZR", 0xB0, false, false, 32 * k},
    {"LZ", 0x62, false, false, 2},     {"RD", 0x2C, false, false, 512 * k},
    {"X", 0x9C, true, true, 12 * k},   {"Y", 0x9D, true, true, 12 * k},
    {"M", 0x90, false, true, 12 * k},  {"L", 0x92, false, true, 8 * k},
    {"F", 0x93, false, true, 2 * k},   {"V", 0x94, false, true, 2 * k},
    {"B", 0xA0, true, true, 8 * k},    {"D", 0xA8, false, false, 18 * k},
    {"W", 0xB4, true, false, 8 * k},   {"R", 0xAF, false, false, 32 * k},
    {"Z", 0xCC, false, false, 20},
}};

// The length is passed along because a string_view does not promise a terminating zero.
QString symbol_of(const DeviceKind& kind) {
    return QString::fromLatin1(kind.symbol.data(), static_cast<qsizetype>(kind.symbol.size()));
}

} // namespace

// Matches the whole symbol, unlike parse_device, which matches a prefix. The pointer leads into
// the static table and stays valid.
const DeviceKind* kind_of_symbol(const QString& symbol) {
    const QString upper = symbol.trimmed().toUpper();
    for (const DeviceKind& kind : kinds)
        if (symbol_of(kind) == upper)
            return &kind;
    return nullptr;
}

const DeviceKind* kind_of_code(std::uint16_t code) {
    for (const DeviceKind& kind : kinds)
        if (kind.code == code)
            return &kind;
    return nullptr;
}

std::optional<Device> parse_device(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    for (const DeviceKind& kind : kinds) {
        const QString symbol = symbol_of(kind);
        // The first matching prefix is final, which is why the table order matters: "DX1G" fails
        // as a DX number and is not tried again as D.
        if (!upper.startsWith(symbol))
            continue;
        const QString digits = upper.mid(symbol.size());
        // Checked by hand because toULongLong would also take signs and surrounding spaces, as in
        // "D+5".
        for (QChar c : digits)
            if (!(c >= QChar('0') && c <= QChar('9')) &&
                !(kind.hex_number && c >= QChar('A') && c <= QChar('F')))
                return std::nullopt;
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok, kind.hex_number ? 16 : 10);
        // Parsing in 64 bits lets 4294967296 be seen as too large instead of wrapping to 0.
        if (!ok || digits.isEmpty() || number > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return Device{kind.code, static_cast<std::uint32_t>(number)};
    }
    return std::nullopt;
}

QString device_label(Device device) {
    const DeviceKind* kind = kind_of_code(device.code);
    if (!kind)
        return QStringLiteral("code 0x%1 #%2")
            .arg(device.code, 4, 16, QChar('0'))
            .arg(device.number);
    // Written in the base parse_device reads, so the label parses back to the same device: X
    // number 31 gives "X1F".
    return symbol_of(*kind) + QString::number(device.number, kind->hex_number ? 16 : 10).toUpper();
}

std::uint32_t DeviceRanges::points(std::uint16_t code) const {
    // A configured 0 also counts as set and leaves the device without points. An unknown code
    // yields 0 too, so no access to it is in range.
    if (const auto set = points_.find(code); set != points_.end())
        return set->second;
    const DeviceKind* kind = kind_of_code(code);
    return kind ? kind->default_points : 0;
}

std::optional<std::pair<std::uint16_t, std::uint32_t>> parse_range(const QString& text,
                                                                   QString* error) {
    const QStringList parts = text.split('=');
    const DeviceKind* kind = parts.size() == 2 ? kind_of_symbol(parts[0]) : nullptr;
    QString count = parts.size() == 2 ? parts[1].trimmed().toUpper() : QString();
    const std::uint64_t unit = count.endsWith('K') ? 1024 : 1;
    if (unit != 1)
        count.chop(1);
    bool ok = false;
    const std::uint64_t given = count.toULongLong(&ok, 10);
    // May wrap for a huge count, but the test of given below rejects those; a given within 32 bits
    // times 1024 fits easily. "18K" gives 18 * 1024 = 18432.
    const std::uint64_t points = given * unit;
    if (!kind || !ok || given > std::numeric_limits<std::uint32_t>::max() ||
        points > std::numeric_limits<std::uint32_t>::max()) {
        if (error)
            *error = QStringLiteral("not a device range: \"%1\" (DEVICE=POINTS, e.g. D=18432 or "
                                    "D=18K, at most 4294967295 points)")
                         .arg(text);
        return std::nullopt;
    }
    return std::pair{kind->code, static_cast<std::uint32_t>(points)};
}

// Works on its own copy of ranges, so a bad line leaves the caller's object as it was. Settings in
// the file replace those passed in, and a later line replaces an earlier one for the same device.
std::optional<DeviceRanges> read_ranges(const QString& path, DeviceRanges ranges, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    int line_number = 0;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
        ++line_number;
        // Trimming also drops the carriage return of a CRLF file. Comments are recognised only at
        // the start of a line; text after a setting makes it invalid.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        QString why;
        const auto range = parse_range(line, &why);
        if (!range) {
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(path).arg(line_number).arg(why);
            return std::nullopt;
        }
        ranges.set(range->first, range->second);
    }
    return ranges;
}

// A point that was never written, or was last set to 0, has no entry and reads as 0.
std::uint16_t DeviceMemory::get(Device device) const {
    const auto found = values_.find(device);
    return found == values_.end() ? 0 : found->second;
}

void DeviceMemory::set(Device device, std::uint16_t value) {
    const DeviceKind* kind = kind_of_code(device.code);
    // Any non-zero value switches a bit device on, so 2 is stored as 1. An unknown code is treated
    // as a word device.
    if (kind && kind->bit_device)
        value = value ? 1 : 0;
    // Erasing on zero keeps the map limited to points that are on or non-zero.
    if (value == 0)
        values_.erase(device);
    else
        values_[device] = value;
}

std::uint16_t DeviceMemory::read_word(Device head, std::uint32_t index) const {
    const DeviceKind* kind = kind_of_code(head.code);
    if (!kind || !kind->bit_device)
        return get({head.code, head.number + index});
    std::uint16_t word = 0;
    // The index counts words, so each step moves 16 points: head M16 with index 1 covers M32 to
    // M47, and M32 and M35 alone being on give 0x0009. The head need not be a multiple of 16.
    for (std::uint32_t bit = 0; bit < 16; ++bit)
        if (get({head.code, head.number + index * 16 + bit}))
            word |= static_cast<std::uint16_t>(1u << bit);
    return word;
}

void DeviceMemory::write_word(Device head, std::uint32_t index, std::uint16_t value) {
    const DeviceKind* kind = kind_of_code(head.code);
    if (!kind || !kind->bit_device)
        return set({head.code, head.number + index}, value);
    // The inverse of read_word: zero bits are written as well, so all 16 points are replaced and
    // those not in value go off.
    for (std::uint32_t bit = 0; bit < 16; ++bit)
        set({head.code, head.number + index * 16 + bit}, (value >> bit) & 1u);
}

} // namespace tolvar::plcsim
