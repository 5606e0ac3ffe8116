/*
 * Explains a PLC end code in words that name the cause and a remedy, from a constant table
 * searched by code. The search is linear, so entries may stand in any order, but with a code
 * listed twice only the first would be found. A code without an entry still yields a message with
 * its number, so a caller gets text for every value.
 */
#include "plc/end_codes.h"

#include <algorithm>
#include <array>

namespace tolvar {
namespace {

// From the SLMP and MC protocol references of the iQ-R and Q series, for the requests the
// station sends; the simulator (tools/plcsim) answers those marked there the same way.
constexpr std::array<EndCodeMeaning, 11> table{{
    {0x0055, "the CPU is in RUN and this port does not allow writing during RUN (online change)",
     "enable online change for this port in the CPU's Ethernet parameters, or switch the CPU "
     "to STOP while commissioning"},
    {0x4031, "the device lies outside the range allotted in the CPU's device parameters",
     "name a device inside the range, or allot more points to the device in the CPU's "
     "parameters"},
    {0x4A00, "the request names a network or station the CPU cannot reach",
     "the station addresses its own CPU (network 0, station FF); check that the address "
     "names the CPU or its Ethernet module, not a relay"},
    {0xC050, "the port is set to ASCII code, but the station speaks binary code",
     "set the port's communication data code to binary in the CPU's Ethernet parameters"},
    {0xC051, "the request asks for more points than one request may carry",
     "the station asks for one point at a time; report this to the station's developers"},
    {0xC056, "the device number is beyond the largest the CPU has for that device",
     "name a device within the CPU's device range"},
    {0xC059, "the CPU does not take this command or subcommand",
     "the station speaks the iQ-R subcommands (0002 and 0003); check that the PLC is an "
     "iQ-R CPU or an Ethernet module that takes them"},
    {0xC05B, "the CPU cannot read or write the device named", "name another device"},
    {0xC05C, "the request does not fit the device: bit units on a word device",
     "name a bit device (X, Y, M, L, B, ...) for each bit setting"},
    {0xC061, "the request's length does not match its content",
     "report this to the station's developers"},
    {0xC201, "the port is locked with a remote password",
     "remove the remote password from this port, or unlock it, in the CPU's parameters"},
}};

} // namespace

// The view refers to constant storage that lasts as long as the program, so callers may keep it.
std::span<const EndCodeMeaning> known_end_codes() {
    return table;
}

// Pads to four digits, so 0x55 reads "0x0055". Only the digits are upper-cased; the prefix is
// joined on afterwards and keeps its small x.
QString end_code_hex(std::uint16_t code) {
    return QStringLiteral("0x") + QString::number(code, 16).rightJustified(4, QChar('0')).toUpper();
}

QString end_code_failure(std::uint16_t code, const QString& device) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [code](const EndCodeMeaning& m) { return m.code == code; });
    // Carries its own leading space, so that without a device the colon follows the code directly;
    // with "D100" the text runs "0xC05C for D100:".
    const QString where = device.isEmpty() ? QString() : QStringLiteral(" for %1").arg(device);
    if (found == table.end())
        return QStringLiteral("PLC end code %1%2: a code the station does not know; look it up "
                              "in the CPU's MC protocol (SLMP) error codes")
            .arg(end_code_hex(code), where);
    // One arg() call with all four texts fills the places in a single pass, so a percent sign and
    // digit inside a device name are not taken for a place marker. The table's texts are read as
    // Latin-1 and should stay plain ASCII: an accented letter stored as UTF-8 would come out as
    // several wrong characters.
    return QStringLiteral("PLC end code %1%2: %3 (%4)")
        .arg(end_code_hex(code), where, QLatin1String(found->meaning),
             QLatin1String(found->what_to_do));
}

} // namespace tolvar
