#pragma once
// A pull scanner over one XML document in memory, for the big parts of a workbook (the
// worksheet, the shared-string table). A DOM of a 100,000-row worksheet takes several
// times the memory of the text it holds; this scanner keeps only the names of the open
// elements. It checks what reading relies on: tag syntax, matching end tags, a single
// root element, character references. Document type declarations are refused (a
// workbook has none, and entity expansion is a memory hazard).
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar::xlsx {

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Text, EndOfDocument };

    // `part_name` names the document in error messages.
    XmlScanner(std::string_view document, QString part_name);

    // Throws WorkbookError when the document is not well-formed.
    Token next();

    // Local name (namespace prefix removed) of the current start or end element.
    std::string_view name() const { return name_; }
    // Raw value of an attribute of the current start element, by local name.
    std::optional<std::string_view> attribute(std::string_view local_name) const;
    // Appends the current text token with references replaced and line ends normalised.
    void append_text(std::string& out) const;
    // After a start element: appends all text inside it and moves past its end element.
    void read_element_text(std::string& out);
    // After a start element: moves past its end element.
    void skip_element();
    // Number of open elements, the current start element included.
    std::size_t depth() const { return open_.size(); }

    [[noreturn]] void fail(const QString& why) const;

private:
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };

    Token start_tag();
    Token end_tag();
    void skip_past(std::string_view terminator, const char* what);
    std::string_view tag_name();

    std::string_view doc_;
    std::size_t pos_ = 0;
    QString part_;
    std::vector<std::string_view> open_; // qualified names
    std::vector<Attribute> attributes_;
    std::string_view name_;
    std::string_view text_;
    bool text_is_cdata_ = false;
    bool self_closing_pending_ = false;
    bool root_seen_ = false;
};

} // namespace tolvar::xlsx
