#include "xlsx/xml_scanner.h"

#include "xlsx/workbook_error.h"
#include "xlsx/zip_archive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace tolvar::xlsx {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// How a byte reads inside a tag or attribute name: part of it, the end of it (or a byte
// that may not appear in one), or the colon after a namespace prefix. NUL is the window's
// end mark and is told apart from a NUL in the document by its position.
enum NameByte : unsigned char { name_part, name_stop, name_colon, name_nul };

constexpr auto name_bytes = [] {
    std::array<NameByte, 256> bytes{};
    for (const unsigned char c : std::string_view(" \t\n\r/>=<\"'"))
        bytes[c] = name_stop;
    bytes[':'] = name_colon;
    bytes[0] = name_nul;
    return bytes;
}();

// Inside an attribute value, the bytes that need a look: either quote, '<', and NUL (the
// window's end mark, or a NUL in the document).
enum ValueByte : unsigned char { value_plain, value_special };

constexpr auto value_bytes = [] {
    std::array<ValueByte, 256> bytes{};
    for (const unsigned char c : std::string_view("\"'<"))
        bytes[c] = value_special;
    bytes[0] = value_special;
    return bytes;
}();

// Whether the bytes at `at` are `name`: mostly a letter or two, compared in place.
bool holds(const char* at, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (at[i] != name[i])
            return false;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The replacement of one reference ("amp", "#x41", ...), or nothing if it is not one.
std::optional<char32_t> reference_value(std::string_view ref) {
    if (ref == "amp")
        return U'&';
    if (ref == "lt")
        return U'<';
    if (ref == "gt")
        return U'>';
    if (ref == "quot")
        return U'"';
    if (ref == "apos")
        return U'\'';
    if (ref.size() < 2 || ref[0] != '#')
        return std::nullopt;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    std::uint32_t value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || value == 0 ||
        value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

} // namespace

XmlScanner::XmlScanner(ZipMemberStream& source, std::size_t window)
    : source_(source)
    , part_(QString::fromStdString(source.member())) {
    room_ = std::clamp<std::size_t>(window, 1, max_xml_token);
    window_ = std::make_unique_for_overwrite<char[]>(room_ + 1); // and the end mark
    window_[0] = '\0';
    open_names_.resize(256);
    attributes_.reserve(8);
}

void XmlScanner::fail_with(const char* why, std::string_view arg) const {
    QString text = QString::fromLatin1(why);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(QLatin1String(arg));
    fail(text);
}

void XmlScanner::fail_too_deep() const {
    fail_too_large("nesting of elements", QString::number(max_xml_depth));
}

void XmlScanner::fail_too_large(const char* what, const QString& limit,
                                std::string_view arg) const {
    QString text = QString::fromLatin1(what);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(QLatin1String(arg));
    fail_too_large_at(offset(), text, limit);
}

void XmlScanner::fail_too_large_at(std::size_t offset, const QString& what,
                                   const QString& limit) const {
    xlsx::fail_too_large(QStringLiteral("%1 in '%2' at byte %3").arg(what, part_).arg(offset),
                         limit);
}

void XmlScanner::fail_at(std::size_t offset, const QString& why) const {
    throw WorkbookError(
        QStringLiteral("malformed XML in '%1' at byte %2: %3").arg(part_).arg(offset).arg(why));
}

bool XmlScanner::input_exhausted() const {
    if (!input_done_)
        throw NeedMoreInput{};
    return true;
}

std::size_t XmlScanner::find(char c, std::size_t from) {
    const void* hit = std::memchr(window_.get() + from, c, end_ - from);
    if (hit)
        return static_cast<std::size_t>(static_cast<const char*>(hit) - window_.get());
    if (!input_done_)
        throw NeedMoreInput{};
    return std::string_view::npos;
}

std::size_t XmlScanner::find(std::string_view s, std::size_t from) {
    const std::size_t hit = std::string_view(window_.get(), end_).find(s, from);
    if (hit == std::string_view::npos && !input_done_)
        throw NeedMoreInput{};
    return hit;
}

// Inlined into its one caller, start_tag: as a call it cost about 8 % more instructions per
// start tag (callgrind).
[[gnu::always_inline]] inline void XmlScanner::push_open(std::string_view qualified) {
    if (depth_ == max_xml_depth)
        fail_too_deep();
    const std::size_t used = depth_ == 0 ? 0 : open_ends_[depth_ - 1];
    if (used + qualified.size() > open_names_.size())
        open_names_.resize(std::max(open_names_.size() * 2, used + qualified.size()));
    char* const to = open_names_.data() + used;
    for (std::size_t i = 0; i < qualified.size(); ++i) // names are short: no call of memcpy
        to[i] = qualified[i];
    open_ends_[depth_++] = used + qualified.size();
}

// Moves the unfinished token to the front of the window and fills the rest from the zip.
void XmlScanner::refill(std::size_t token_start) {
    const std::size_t kept = end_ - token_start;
    if (token_start == 0 && end_ == room_) { // one token longer than the window
        if (room_ >= max_xml_token)
            fail_too_large("a tag, text or run of comments", byte_limit_text(max_xml_token));
        const std::size_t room = std::min(room_ * 2, max_xml_token);
        auto grown = std::make_unique_for_overwrite<char[]>(room + 1);
        std::memcpy(grown.get(), window_.get(), end_);
        window_ = std::move(grown);
        room_ = room;
    } else
        std::memmove(window_.get(), window_.get() + token_start, kept);
    consumed_ += token_start;
    end_ = kept;
    pos_ = 0;
    while (end_ < room_) {
        const std::size_t got = source_.read(window_.get() + end_, room_ - end_);
        if (got == 0) {
            input_done_ = true;
            break;
        }
        end_ += got;
    }
    window_[end_] = '\0';
}

XmlScanner::Token XmlScanner::next() {
    if (self_closing_pending_) {
        // name_ still names the element: nothing was read since its start tag.
        self_closing_pending_ = false;
        pop_open();
        return Token::EndElement;
    }
    for (;;) {
        const std::size_t token_start = pos_;
        try {
            return next_in_window();
        } catch (const NeedMoreInput&) {
            refill(token_start);
        }
    }
}

XmlScanner::Token XmlScanner::next_in_window() {
    for (;;) {
        if (at_end()) {
            if (depth_ != 0)
                fail(QStringLiteral("document ends inside element <%1>")
                         .arg(QString::fromUtf8(innermost_open().data(),
                                                static_cast<qsizetype>(innermost_open().size()))));
            if (!root_seen_)
                fail_with("no root element");
            return Token::EndOfDocument;
        }
        const char* const text = window_.get();
        if (text[pos_] != '<') {
            const std::size_t lt = std::min(find('<', pos_), end_);
            text_ = std::string_view(text + pos_, lt - pos_);
            if (depth_ == 0) {
                if (!std::all_of(text_.begin(), text_.end(), is_space))
                    fail_with("text outside the root element");
                pos_ = lt;
                continue;
            }
            pos_ = lt;
            text_is_cdata_ = false;
            return Token::Text;
        }
        // Tags first; the byte after '<' tells which, so a '<' that ends the window waits for
        // it (after the root element, a comment is fine where a start tag is not).
        if (pos_ + 1 == end_ && !input_done_)
            throw NeedMoreInput{};
        const char second = text[pos_ + 1];
        if (second == '/')
            return end_tag();
        if (second != '?' && second != '!')
            return start_tag();
        // The longest opening looked at is "<![CDATA[".
        if (end_ - pos_ < 9 && !input_done_)
            throw NeedMoreInput{};
        const std::string_view rest(text + pos_, end_ - pos_);
        if (rest.starts_with("<?")) {
            skip_past("?>", "processing instruction");
        } else if (rest.starts_with("<!--")) {
            skip_past("-->", "comment");
        } else if (rest.starts_with("<![CDATA[")) {
            if (depth_ == 0)
                fail_with("character data outside the root element");
            const std::size_t begin = pos_ + 9;
            skip_past("]]>", "character data section");
            text_ = std::string_view(window_.get() + begin, pos_ - 3 - begin);
            text_is_cdata_ = true;
            return Token::Text;
        } else {
            fail_with("document type declarations are not accepted");
        }
    }
}

void XmlScanner::skip_past(std::string_view terminator, const char* what) {
    const std::size_t end = find(terminator, pos_);
    if (end == std::string_view::npos)
        fail(QStringLiteral("unterminated %1").arg(QLatin1String(what)));
    pos_ = end + terminator.size();
}

[[gnu::always_inline]] inline std::string_view XmlScanner::tag_name(std::string_view& local) {
    const std::size_t begin = pos_;
    const char* const text = window_.get();
    std::size_t colon = std::string_view::npos;
    for (;;) {
        while (name_bytes[static_cast<unsigned char>(text[pos_])] == name_part)
            ++pos_;
        const NameByte kind = name_bytes[static_cast<unsigned char>(text[pos_])];
        if (kind == name_colon) {
            if (colon == std::string_view::npos)
                colon = pos_;
        } else if (kind == name_stop || pos_ == end_) {
            break;
        }
        ++pos_; // a colon, or a NUL inside the window
    }
    if (pos_ == end_)
        input_exhausted(); // the name may go on in the next piece
    if (pos_ == begin)
        fail_with("malformed tag");
    const std::string_view qualified(text + begin, pos_ - begin);
    local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1 - begin);
    return qualified;
}

XmlScanner::Token XmlScanner::start_tag() {
    if (depth_ == 0 && root_seen_)
        fail_with("content after the root element");
    ++pos_; // '<'
    std::string_view local;
    const std::string_view qualified = tag_name(local);
    const char* const text = window_.get();
    attributes_.clear();
    bool self_closing = false;
    // The end mark is no white space and no quote: the loops below stop at the window's end.
    for (;;) {
        const std::size_t before_space = pos_;
        while (is_space(text[pos_]))
            ++pos_;
        if (at_end())
            fail_with("document ends inside a tag");
        if (text[pos_] == '>') {
            ++pos_;
            break;
        }
        if (text[pos_] == '/') {
            ++pos_;
            if (at_end() || text[pos_] != '>')
                fail_with("malformed tag");
            ++pos_;
            self_closing = true;
            break;
        }
        if (pos_ == before_space)
            fail_with("attributes must be separated by white space");
        std::string_view attribute_name;
        tag_name(attribute_name);
        while (is_space(text[pos_]))
            ++pos_;
        if (at_end() || text[pos_] != '=')
            fail_with("attribute without value");
        ++pos_;
        while (is_space(text[pos_]))
            ++pos_;
        if (at_end() || (text[pos_] != '"' && text[pos_] != '\''))
            fail_with("attribute value without quotes");
        const char quote = text[pos_++];
        std::size_t close = pos_;
        bool has_lt = false;
        for (;; ++close) {
            while (value_bytes[static_cast<unsigned char>(text[close])] == value_plain)
                ++close;
            const char c = text[close];
            if (c == quote || (c == '\0' && close == end_))
                break;
            has_lt |= c == '<';
        }
        if (close == end_) {
            if (!input_done_)
                throw NeedMoreInput{};
            fail_with("unterminated attribute value");
        }
        if (has_lt)
            fail_with("'<' in an attribute value");
        attributes_.push_back({attribute_name, std::string_view(text + pos_, close - pos_)});
        pos_ = close + 1;
    }
    push_open(qualified);
    root_seen_ = true;
    name_ = local;
    self_closing_pending_ = self_closing;
    return Token::StartElement;
}

XmlScanner::Token XmlScanner::end_tag() {
    pos_ += 2; // "</"
    if (depth_ != 0) {
        // The usual end tag: the innermost open name and '>', all in the window.
        const std::string_view open = innermost_open();
        const char* const at = window_.get() + pos_;
        if (pos_ + open.size() < end_ && at[open.size()] == '>' && holds(at, open)) {
            const std::string_view qualified(at, open.size());
            const std::size_t colon = qualified.find(':');
            name_ = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
            pos_ += open.size() + 1;
            pop_open();
            return Token::EndElement;
        }
    }
    std::string_view local;
    const std::string_view qualified = tag_name(local);
    const char* const text = window_.get();
    while (is_space(text[pos_]))
        ++pos_;
    if (at_end() || text[pos_] != '>')
        fail_with("malformed end tag");
    ++pos_;
    if (depth_ == 0 || innermost_open() != qualified)
        fail(QStringLiteral("end tag </%1> does not match the open element")
                 .arg(QString::fromUtf8(qualified.data(), qualified.size())));
    pop_open();
    name_ = local;
    return Token::EndElement;
}

std::optional<std::string> XmlScanner::attribute_text(std::string_view local_name) const {
    const std::optional<std::string_view> raw = attribute(local_name);
    if (!raw)
        return std::nullopt;
    std::string out;
    append_decoded(*raw, out, true);
    return out;
}

void XmlScanner::append_text(std::string& out) const {
    if (text_is_cdata_)
        out.append(text_);
    else
        append_decoded(text_, out, false);
}

void XmlScanner::append_decoded(std::string_view raw, std::string& out, bool in_attribute) const {
    if (std::none_of(raw.begin(), raw.end(), [in_attribute](char c) {
            return c == '&' || c == '\r' || (in_attribute && (c == '\n' || c == '\t'));
        })) { // the common case
        out.append(raw);
        return;
    }
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            // XML reads CR LF and a lone CR as LF, and white space in an attribute as a space.
            out += in_attribute ? ' ' : '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (in_attribute && (c == '\n' || c == '\t')) {
            out += ' ';
        } else if (c == '&') {
            const std::size_t semicolon = raw.find(';', i);
            const auto value = semicolon == std::string_view::npos
                                   ? std::nullopt
                                   : reference_value(raw.substr(i + 1, semicolon - i - 1));
            if (!value)
                fail_with("'&' that starts no known reference");
            append_utf8(out, *value);
            i = semicolon;
        } else {
            out += c;
        }
    }
}

// The usual content of a value: text without markup and its element's end tag, all in the
// window. Reads as the text token and end tag would, or does nothing and returns false.
bool XmlScanner::read_plain_text(std::string& out) {
    if (self_closing_pending_)
        return false;
    const char* const text = window_.get();
    const void* hit = std::memchr(text + pos_, '<', end_ - pos_);
    if (!hit)
        return false;
    const auto lt = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    const std::string_view open = innermost_open();
    if (end_ - lt < open.size() + 3 || text[lt + 1] != '/' || text[lt + 2 + open.size()] != '>' ||
        std::memcmp(text + lt + 2, open.data(), open.size()) != 0)
        return false;
    if (lt > pos_) {
        text_ = std::string_view(text + pos_, lt - pos_);
        text_is_cdata_ = false;
        pos_ = lt;
        append_text(out);
    }
    const std::string_view qualified(text + lt + 2, open.size());
    const auto colon = qualified.find(':');
    name_ = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    pos_ = lt + open.size() + 3;
    pop_open();
    return true;
}

bool XmlScanner::read_child_text(std::string_view child_name, std::string& out) {
    // A child one level deeper than allowed is left to next(), which refuses it.
    if (self_closing_pending_ || depth_ == 0 || depth_ == max_xml_depth)
        return false;
    const char* const text = window_.get();
    const std::size_t n = child_name.size();
    // "<v>", its text, "</v>": the start tag's '>' right after the name, as no prefix and no
    // attribute are allowed here.
    if (end_ - pos_ < 2 * n + 5 || text[pos_] != '<' || text[pos_ + 1 + n] != '>' ||
        !holds(text + pos_ + 1, child_name))
        return false;
    const std::size_t begin = pos_ + n + 2;
    const void* hit = std::memchr(text + begin, '<', end_ - begin);
    if (!hit)
        return false;
    const auto lt = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
    if (end_ - lt < n + 3 || text[lt + 1] != '/' || text[lt + 2 + n] != '>' ||
        !holds(text + lt + 2, child_name))
        return false;
    if (lt > begin) {
        text_ = std::string_view(text + begin, lt - begin);
        text_is_cdata_ = false;
        pos_ = lt; // where a bad reference is reported, as read_plain_text does
        append_text(out);
    }
    name_ = std::string_view(text + lt + 2, n);
    pos_ = lt + n + 3;
    return true;
}

void XmlScanner::read_element_text(std::string& out) {
    if (read_plain_text(out))
        return;
    const std::size_t depth_inside = depth_;
    for (;;) {
        const Token token = next();
        if (token == Token::Text)
            append_text(out);
        else if (token == Token::EndElement && depth_ < depth_inside)
            return;
    }
}

void XmlScanner::skip_element() {
    const std::size_t depth_inside = depth_;
    for (;;) {
        if (next() == Token::EndElement && depth_ < depth_inside)
            return;
    }
}

} // namespace tolvar::xlsx
