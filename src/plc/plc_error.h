#pragma once
// The one failure type of the PLC link: a bad frame, a lost connection, an end code, a
// bad device name or setting. Its text says what went wrong.
#include <stdexcept>

namespace tolvar {

struct PlcError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace tolvar
