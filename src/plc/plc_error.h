#pragma once
// The one failure type of the PLC link: a bad frame, a lost connection, an end code, a
// bad device name or setting. Its text says what went wrong.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace tolvar {

struct PlcError : std::runtime_error {
    using std::runtime_error::runtime_error;
    // A failure that stands for another one, whose text it keeps as `cause`.
    PlcError(const std::string& what, std::string cause)
        : std::runtime_error(what)
        , cause_(std::move(cause)) {}

    // What went wrong underneath: the failure this one stands for, else this one.
    std::string cause() const { return cause_.empty() ? std::string(what()) : cause_; }

private:
    std::string cause_;
};

// The PLC answered with a non-zero end code: it refused the request and carried none of it
// out.
struct PlcRefused : PlcError {
    PlcRefused(const std::string& what, std::uint16_t code)
        : PlcError(what)
        , end_code(code) {}
    std::uint16_t end_code;
};

} // namespace tolvar
