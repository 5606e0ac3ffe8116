// The INI form of config.ini and plc.ini (the input as the file's bytes).
// Oracle: a refusal gives a reason; in a document accepted, every section name, key and value
// is one the writer can store and read back (no control character, keys in lower case without
// '=' or ':', values trimmed), and the written text reads back as the same document and
// writes as the same text.
#include "shell/ini_file.h"
#include "fuzz_check.h"

#include <algorithm>

namespace {

using namespace tolvar;
using fuzz::require;

bool has_control_character(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

void check_storable(const IniDocument& document) {
    for (const IniSection& section : document.sections()) {
        require(!has_control_character(section.name()), "section name without control characters");
        for (const auto& [key, value] : section.entries()) {
            require(!key.isEmpty() && key == key.toLower() && key.trimmed() == key,
                    "key trimmed, in lower case");
            require(!key.contains('=') && !key.contains(':') && !has_control_character(key),
                    "key without '=', ':' or control characters");
            require(ini_value_round_trips(value), "value the writer can store");
        }
    }
}

bool same(const IniDocument& a, const IniDocument& b) {
    return std::equal(a.sections().begin(), a.sections().end(), b.sections().begin(),
                      b.sections().end(), [](const IniSection& x, const IniSection& y) {
                          return x.name() == y.name() && x.entries() == y.entries();
                      });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto document = IniDocument::parse(bytes, &error);
    if (!document) {
        require(!error.isEmpty(), "a refusal gives its reason");
        return 0;
    }
    check_storable(*document);
    const QByteArray written = document->serialize();
    const auto reread = IniDocument::parse(written, &error);
    require(reread.has_value(), "the written text reads back");
    require(same(*document, *reread), "the written text reads as the same document");
    require(reread->serialize() == written, "and writes as the same text");
    return 0;
}
