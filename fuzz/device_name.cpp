// Device names as plc.ini gives them (the input as UTF-8 text).
// Oracle: a name accepted is plain ASCII letters and digits, its device is in the table with
// the bit/word kind the table gives, and its canonical form (symbol, then the number in the
// device's base) parses to the same device.
#include "plc/device_name.h"
#include "fuzz_check.h"
#include "plc/plc_error.h"

#include <algorithm>

namespace {

using namespace tolvar;
using fuzz::require;

bool ascii_letter_or_digit(QChar c) {
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString name =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DeviceAddress address;
    try {
        address = parse_device_name(name);
    } catch (const PlcError&) {
        return 0;
    }
    require(std::all_of(name.cbegin(), name.cend(), ascii_letter_or_digit),
            "an accepted name is ASCII letters and digits");
    const auto codes = device_codes();
    const auto device = std::find_if(codes.begin(), codes.end(),
                                     [&](const DeviceCode& d) { return d.code == address.code; });
    require(device != codes.end(), "the device is in the table");
    require(is_bit_device(address.code) == device->bit_device, "bit or word as the table says");
    const QString canonical =
        QString::fromLatin1(device->symbol.data(), static_cast<qsizetype>(device->symbol.size())) +
        QString::number(address.number, device->hex_number ? 16 : 10).toUpper();
    require(parse_device_name(canonical) == address, "the canonical name parses the same");
    return 0;
}
