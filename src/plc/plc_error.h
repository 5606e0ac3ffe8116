#pragma once
// The one failure type of the PLC link: a bad frame, a lost connection, an end code, a
// bad device name or setting. Its text says what went wrong.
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

} // namespace tolvar
