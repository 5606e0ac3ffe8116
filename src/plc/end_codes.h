#pragma once
// The end codes a MELSEC CPU can answer the station's requests with (batch read and write,
// word and bit units, 4E binary frame), what each means and what to do about it.
#include <QString>
#include <cstdint>
#include <span>

namespace tolvar {

struct EndCodeMeaning {
    std::uint16_t code;
    const char* meaning;    // what the CPU refused, in plain words
    const char* what_to_do; // where to look or what to change
};

// The codes of the table, in ascending order.
std::span<const EndCodeMeaning> known_end_codes();

// "0x4031" as the CPU's manuals print it.
QString end_code_hex(std::uint16_t code);

// "PLC end code 0x4031 for M999999: the device lies outside the range ... (allot ...)";
// a code outside the table says so and points to the CPU's manual. Without a device, the
// "for" part is left out.
QString end_code_failure(std::uint16_t code, const QString& device = {});

} // namespace tolvar
