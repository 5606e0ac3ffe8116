#pragma once
// A pull scanner over one XML document inflated piece by piece from the zip, for the big
// parts of a workbook (the worksheet, the shared-string table). A DOM of a 100,000-row
// worksheet takes several times the memory of the data it holds, and even its text is
// larger than the catalogue; this scanner keeps a window of the document that stays in
// the processor's cache, and the names of the open elements. It checks what reading relies on: tag
// syntax, matching end tags, a single root element, character references. Document type
// declarations are refused (a workbook has none, and entity expansion is a memory hazard).
// What it holds is bounded whatever the document: elements nest at most max_xml_depth deep
// and no single token (tag, text, comment, ...) is longer than max_xml_token.
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar::xlsx {

class ZipMemberStream;

// A worksheet nests about seven elements deep, its extensions a few more.
inline constexpr std::size_t max_xml_depth = 64;
// Far beyond the longest cell text (32,767 characters, every one a character reference).
inline constexpr std::size_t max_xml_token = std::size_t{8} << 20;
// The part of the document held at a time; a longer token grows it up to max_xml_token.
inline constexpr std::size_t default_xml_window = std::size_t{256} * 1024;

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Text, EndOfDocument };

    // A smaller window only makes more refills (the fuzz harness takes one of a few bytes, so
    // that tokens cross its end); the events are the same whatever its size.
    explicit XmlScanner(ZipMemberStream& source, std::size_t window = default_xml_window);

    // Throws WorkbookError when the document is not well-formed.
    Token next();

    // Views returned below stay valid until the next call of next().
    // Local name (namespace prefix removed) of the current start or end element.
    std::string_view name() const { return name_; }
    // Raw value of an attribute of the current start element, by local name.
    std::optional<std::string_view> attribute(std::string_view local_name) const {
        for (const Attribute& a : attributes_)
            if (a.local_name == local_name)
                return a.value;
        return std::nullopt;
    }
    // An attribute's value as the document means it: references replaced, white space
    // normalised. Throws WorkbookError for a bad reference.
    std::optional<std::string> attribute_text(std::string_view local_name) const;
    // Appends the current text token with references replaced and line ends normalised.
    void append_text(std::string& out) const;
    // After a start element: appends all text inside it and moves past its end element.
    void read_element_text(std::string& out);
    // After a start element whose content begins with the child <child_name> holding text
    // alone (no markup), all in the window: appends that text as read_element_text would
    // and moves past the child's end tag (name() then names the child), returning true.
    // Otherwise does nothing and returns false. The same events as reading the child with
    // next() and read_element_text(), for the usual cell value without their cost.
    bool read_child_text(std::string_view child_name, std::string& out);
    // After a start element: moves past its end element.
    void skip_element();
    // Number of open elements, the current start element included.
    std::size_t depth() const { return depth_; }

    // Document bytes before the current position, the one fail() names.
    std::size_t offset() const { return consumed_ + pos_; }

    [[noreturn]] void fail(const QString& why) const { fail_at(offset(), why); }
    [[noreturn, gnu::cold]] void fail_at(std::size_t offset, const QString& why) const;
    // fail() for the scanning and parsing loops, out of their way: no message is built in
    // them. `arg`, if given, fills %1 byte by byte, as the attribute value it quotes is.
    [[noreturn, gnu::cold, gnu::noinline]] void fail_with(const char* why,
                                                          std::string_view arg = {}) const;
    // The refusal of what goes beyond a limit: "too large: <what> in '<part>' at byte <n>,
    // limit <limit>"; `arg` fills %1 in `what` as in fail_with.
    [[noreturn, gnu::cold, gnu::noinline]] void
    fail_too_large(const char* what, const QString& limit, std::string_view arg = {}) const;
    [[noreturn, gnu::cold]] void fail_too_large_at(std::size_t offset, const QString& what,
                                                   const QString& limit) const;

private:
    struct Attribute {
        std::string_view local_name;
        std::string_view value;
    };
    struct NeedMoreInput {}; // thrown inside a token that runs past the window's end

    [[noreturn, gnu::cold, gnu::noinline]] void fail_too_deep() const;

    Token next_in_window();
    Token start_tag();
    Token end_tag();
    void skip_past(std::string_view terminator, const char* what);
    // A tag or attribute name; `local` is set to the part after the namespace prefix.
    std::string_view tag_name(std::string_view& local);
    bool read_plain_text(std::string& out);
    // Appends `raw` with references replaced, line ends normalised and, in an attribute's
    // value, white space made spaces.
    void append_decoded(std::string_view raw, std::string& out, bool in_attribute) const;
    void push_open(std::string_view qualified);
    void pop_open() { --depth_; }
    // Where the name of the element at `depth` (1 the root) begins in open_names_.
    std::size_t open_start(std::size_t depth) const {
        return depth == 1 ? 0 : open_ends_[depth - 2];
    }
    std::string_view innermost_open() const {
        const std::size_t start = open_start(depth_);
        return std::string_view(open_names_.data() + start, open_ends_[depth_ - 1] - start);
    }
    // True at the end of the document; throws NeedMoreInput at the end of the window.
    bool at_end() {
        if (pos_ < end_)
            return false;
        return input_exhausted();
    }
    bool input_exhausted() const;
    std::size_t find(char c, std::size_t from);
    std::size_t find(std::string_view s, std::size_t from);
    void refill(std::size_t token_start);

    ZipMemberStream& source_;
    QString part_;
    // A NUL follows the document text as end mark. Not cleared when made: the refills write
    // every byte before it is read.
    std::unique_ptr<char[]> window_;
    std::size_t room_ = 0;     // for document text in window_
    std::size_t end_ = 0;      // bytes of window_ holding document text
    std::size_t pos_ = 0;      // within window_
    std::size_t consumed_ = 0; // document bytes before window_
    bool input_done_ = false;
    std::string open_names_; // qualified names of the open elements, joined
    std::array<std::size_t, max_xml_depth> open_ends_{}; // where each ends in open_names_
    std::size_t depth_ = 0;                              // open elements
    std::vector<Attribute> attributes_;
    std::string_view name_;
    std::string_view text_;
    bool text_is_cdata_ = false;
    bool self_closing_pending_ = false;
    bool root_seen_ = false;
};

} // namespace tolvar::xlsx
