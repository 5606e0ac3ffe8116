#pragma once
// The text forms of stored cell values.
#include <QString>
#include <string>
#include <string_view>

namespace tolvar::xlsx {

// A number as stored in <v>. A whole number reads as its digits without a fraction
// ("1234" also for "1234.0" and "1.234E3"); any other as the shortest decimal that reads
// back as the same double ("12.5"). Plain decimal notation is used for magnitudes from
// 1e-6 up to 1e21, exponent form outside that. Text that is no number is kept as stored.
QString number_text(std::string_view stored);

// "1" reads "TRUE", "0" "FALSE"; anything else is kept as stored.
QString boolean_text(std::string_view stored);

// Replaces the "_xHHHH_" escapes with which workbooks store characters XML cannot carry
// (control characters); "_x005F_" is the escaped underscore itself.
void unescape_control_characters(std::string& text);

} // namespace tolvar::xlsx
