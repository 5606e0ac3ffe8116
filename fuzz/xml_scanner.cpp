// The workbook's XML scanner at a window of a few bytes, so that every kind of token crosses
// the window's end and the document is read in many refills. The first input byte picks the
// window (1..64 bytes), the second whether the elements the readers take whole (<t>, <v>;
// <rPh> skipped) are read so; the rest is the document.
// Oracle: the same events (kind, name, the attributes the readers ask for, text) and the same
// failure, at the same byte, as at the scanner's usual window.
#include "xlsx/xml_scanner.h"
#include "fuzz_check.h"
#include "in_memory_zip.h"
#include "xlsx/workbook_error.h"
#include "xlsx/zip_archive.h"

namespace {

using namespace tolvar;
using xlsx::XmlScanner;

void log_start(const XmlScanner& scanner, std::string& log) {
    log.append("<").append(scanner.name());
    for (const char* name : {"r", "t", "s", "name", "id", "uniqueCount"})
        if (const auto value = scanner.attribute(name))
            log.append(" ").append(name).append("=").append(*value);
    log.append(">\n");
}

// Everything the scanner reports about the document, one line an event.
std::string events(xlsx::ZipMemberStream&& xml, std::size_t window, bool whole_elements) {
    std::string log;
    try {
        XmlScanner scanner(xml, window);
        for (;;) {
            const XmlScanner::Token token = scanner.next();
            if (token == XmlScanner::Token::EndOfDocument)
                return log + "end\n";
            if (token == XmlScanner::Token::EndElement) {
                log.append("</").append(scanner.name()).append(">\n");
            } else if (token == XmlScanner::Token::Text) {
                scanner.append_text(log.append("text "));
                log.append("\n");
            } else {
                log_start(scanner, log);
                if (whole_elements && (scanner.name() == "t" || scanner.name() == "v"))
                    scanner.read_element_text(log.append("whole "));
                else if (whole_elements && scanner.name() == "rPh")
                    scanner.skip_element();
            }
        }
    } catch (const xlsx::WorkbookError& e) {
        return log + "failed: " + e.message().toStdString() + "\n";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t small_window = 1 + data[0] % 64;
    const bool whole_elements = data[1] % 2 == 1;
    const fuzz::InMemoryZip zip(
        {{"doc.xml", std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2)}});
    const std::string usual = events(zip.open("doc.xml"), xlsx::default_xml_window, whole_elements);
    const std::string small = events(zip.open("doc.xml"), small_window, whole_elements);
    fuzz::require(small == usual, "the same events at a small window as at the usual one");
    return 0;
}
