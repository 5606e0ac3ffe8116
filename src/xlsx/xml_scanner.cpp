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

// Characters that end a tag or attribute name, or may not appear in one.
constexpr auto name_stops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : std::string_view(" \t\n\r/>=<\"'"))
        stops[c] = true;
    return stops;
}();

std::string_view local_part(std::string_view qualified) {
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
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

constexpr std::size_t window_size = 256 * 1024;

XmlScanner::XmlScanner(ZipMemberStream& source)
    : source_(source)
    , part_(QString::fromStdString(source.member())) {
    window_.resize(window_size);
    open_.reserve(16);
    attributes_.reserve(8);
}

void XmlScanner::fail(const QString& why) const {
    throw WorkbookError(QStringLiteral("malformed XML in '%1' at byte %2: %3")
                            .arg(part_)
                            .arg(consumed_ + pos_)
                            .arg(why));
}

bool XmlScanner::input_exhausted() const {
    if (!input_done_)
        throw NeedMoreInput{};
    return true;
}

std::size_t XmlScanner::find(char c, std::size_t from) {
    const void* hit = std::memchr(window_.data() + from, c, end_ - from);
    if (hit)
        return static_cast<std::size_t>(static_cast<const char*>(hit) - window_.data());
    if (!input_done_)
        throw NeedMoreInput{};
    return std::string_view::npos;
}

std::size_t XmlScanner::find(std::string_view s, std::size_t from) {
    const std::size_t hit = std::string_view(window_.data(), end_).find(s, from);
    if (hit == std::string_view::npos && !input_done_)
        throw NeedMoreInput{};
    return hit;
}

// Moves the unfinished token to the front of the window and fills the rest from the zip.
void XmlScanner::refill(std::size_t token_start) {
    const std::size_t kept = end_ - token_start;
    if (token_start == 0 && end_ == window_.size())
        window_.resize(window_.size() * 2); // one token longer than the window
    else
        std::memmove(window_.data(), window_.data() + token_start, kept);
    consumed_ += token_start;
    end_ = kept;
    pos_ = 0;
    while (end_ < window_.size()) {
        const std::size_t got = source_.read(window_.data() + end_, window_.size() - end_);
        if (got == 0) {
            input_done_ = true;
            break;
        }
        end_ += got;
    }
}

XmlScanner::Token XmlScanner::next() {
    if (self_closing_pending_) {
        // name_ still names the element: nothing was read since its start tag.
        self_closing_pending_ = false;
        open_.pop_back();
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
            if (!open_.empty())
                fail(QStringLiteral("document ends inside element <%1>")
                         .arg(QString::fromStdString(open_.back())));
            if (!root_seen_)
                fail(QStringLiteral("no root element"));
            return Token::EndOfDocument;
        }
        if (window_[pos_] != '<') {
            const std::size_t lt = std::min(find('<', pos_), end_);
            text_ = std::string_view(window_.data() + pos_, lt - pos_);
            if (open_.empty()) {
                if (!std::all_of(text_.begin(), text_.end(), is_space))
                    fail(QStringLiteral("text outside the root element"));
                pos_ = lt;
                continue;
            }
            pos_ = lt;
            text_is_cdata_ = false;
            return Token::Text;
        }
        // The longest opening looked at is "<![CDATA[".
        if (end_ - pos_ < 9 && !input_done_)
            throw NeedMoreInput{};
        const std::string_view rest(window_.data() + pos_, end_ - pos_);
        if (rest.starts_with("</"))
            return end_tag();
        if (rest.starts_with("<?")) {
            skip_past("?>", "processing instruction");
        } else if (rest.starts_with("<!--")) {
            skip_past("-->", "comment");
        } else if (rest.starts_with("<![CDATA[")) {
            if (open_.empty())
                fail(QStringLiteral("character data outside the root element"));
            const std::size_t begin = pos_ + 9;
            skip_past("]]>", "character data section");
            text_ = std::string_view(window_.data() + begin, pos_ - 3 - begin);
            text_is_cdata_ = true;
            return Token::Text;
        } else if (rest.starts_with("<!")) {
            fail(QStringLiteral("document type declarations are not accepted"));
        } else {
            return start_tag();
        }
    }
}

void XmlScanner::skip_past(std::string_view terminator, const char* what) {
    const std::size_t end = find(terminator, pos_);
    if (end == std::string_view::npos)
        fail(QStringLiteral("unterminated %1").arg(QLatin1String(what)));
    pos_ = end + terminator.size();
}

std::string_view XmlScanner::tag_name() {
    const std::size_t begin = pos_;
    const char* const text = window_.data();
    while (pos_ < end_ && !name_stops[static_cast<unsigned char>(text[pos_])])
        ++pos_;
    if (pos_ == end_)
        input_exhausted(); // the name may go on in the next piece
    if (pos_ == begin)
        fail(QStringLiteral("malformed tag"));
    return std::string_view(window_.data() + begin, pos_ - begin);
}

XmlScanner::Token XmlScanner::start_tag() {
    if (open_.empty() && root_seen_)
        fail(QStringLiteral("content after the root element"));
    ++pos_; // '<'
    const std::string_view qualified = tag_name();
    attributes_.clear();
    bool self_closing = false;
    for (;;) {
        const std::size_t before_space = pos_;
        while (!at_end() && is_space(window_[pos_]))
            ++pos_;
        if (at_end())
            fail(QStringLiteral("document ends inside a tag"));
        if (window_[pos_] == '>') {
            ++pos_;
            break;
        }
        if (window_[pos_] == '/') {
            ++pos_;
            if (at_end() || window_[pos_] != '>')
                fail(QStringLiteral("malformed tag"));
            ++pos_;
            self_closing = true;
            break;
        }
        if (pos_ == before_space)
            fail(QStringLiteral("attributes must be separated by white space"));
        const std::string_view attribute_name = tag_name();
        while (!at_end() && is_space(window_[pos_]))
            ++pos_;
        if (at_end() || window_[pos_] != '=')
            fail(QStringLiteral("attribute without value"));
        ++pos_;
        while (!at_end() && is_space(window_[pos_]))
            ++pos_;
        if (at_end() || (window_[pos_] != '"' && window_[pos_] != '\''))
            fail(QStringLiteral("attribute value without quotes"));
        const char quote = window_[pos_++];
        const std::size_t close = find(quote, pos_);
        if (close == std::string_view::npos)
            fail(QStringLiteral("unterminated attribute value"));
        const std::string_view value(window_.data() + pos_, close - pos_);
        if (value.find('<') != std::string_view::npos)
            fail(QStringLiteral("'<' in an attribute value"));
        attributes_.push_back({local_part(attribute_name), value});
        pos_ = close + 1;
    }
    open_.emplace_back(qualified);
    root_seen_ = true;
    name_ = local_part(qualified);
    self_closing_pending_ = self_closing;
    return Token::StartElement;
}

XmlScanner::Token XmlScanner::end_tag() {
    pos_ += 2; // "</"
    const std::string_view qualified = tag_name();
    while (!at_end() && is_space(window_[pos_]))
        ++pos_;
    if (at_end() || window_[pos_] != '>')
        fail(QStringLiteral("malformed end tag"));
    ++pos_;
    if (open_.empty() || open_.back() != qualified)
        fail(QStringLiteral("end tag </%1> does not match the open element")
                 .arg(QString::fromUtf8(qualified.data(), qualified.size())));
    open_.pop_back();
    name_ = local_part(qualified);
    return Token::EndElement;
}

std::optional<std::string_view> XmlScanner::attribute(std::string_view local_name) const {
    for (const Attribute& a : attributes_)
        if (a.local_name == local_name)
            return a.value;
    return std::nullopt;
}

void XmlScanner::append_text(std::string& out) const {
    if (text_is_cdata_ || text_.find_first_of("&\r") == std::string_view::npos) { // the common case
        out.append(text_);
        return;
    }
    for (std::size_t i = 0; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '\r') {
            // XML reads CR LF and a lone CR as LF.
            out += '\n';
            if (i + 1 < text_.size() && text_[i + 1] == '\n')
                ++i;
        } else if (c == '&') {
            const std::size_t semicolon = text_.find(';', i);
            const auto value = semicolon == std::string_view::npos
                                   ? std::nullopt
                                   : reference_value(text_.substr(i + 1, semicolon - i - 1));
            if (!value)
                fail(QStringLiteral("'&' that starts no known reference"));
            append_utf8(out, *value);
            i = semicolon;
        } else {
            out += c;
        }
    }
}

void XmlScanner::read_element_text(std::string& out) {
    const std::size_t depth_inside = open_.size();
    for (;;) {
        const Token token = next();
        if (token == Token::Text)
            append_text(out);
        else if (token == Token::EndElement && open_.size() < depth_inside)
            return;
    }
}

void XmlScanner::skip_element() {
    const std::size_t depth_inside = open_.size();
    for (;;) {
        if (next() == Token::EndElement && open_.size() < depth_inside)
            return;
    }
}

} // namespace tolvar::xlsx
