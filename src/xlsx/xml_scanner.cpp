#include "xlsx/xml_scanner.h"

#include "xlsx/workbook_error.h"

#include <algorithm>
#include <charconv>

namespace tolvar::xlsx {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_name_end(char c) {
    return is_space(c) || c == '/' || c == '>' || c == '=';
}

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

XmlScanner::XmlScanner(std::string_view document, QString part_name)
    : doc_(document)
    , part_(std::move(part_name)) {
    open_.reserve(16);
    attributes_.reserve(8);
}

void XmlScanner::fail(const QString& why) const {
    throw WorkbookError(
        QStringLiteral("malformed XML in '%1' at byte %2: %3").arg(part_).arg(pos_).arg(why));
}

XmlScanner::Token XmlScanner::next() {
    if (self_closing_pending_) {
        self_closing_pending_ = false;
        name_ = local_part(open_.back());
        open_.pop_back();
        return Token::EndElement;
    }
    for (;;) {
        if (pos_ >= doc_.size()) {
            if (!open_.empty())
                fail(QStringLiteral("document ends inside element <%1>")
                         .arg(QString::fromUtf8(open_.back().data(), open_.back().size())));
            if (!root_seen_)
                fail(QStringLiteral("no root element"));
            return Token::EndOfDocument;
        }
        if (doc_[pos_] != '<') {
            const std::size_t lt = std::min(doc_.find('<', pos_), doc_.size());
            text_ = doc_.substr(pos_, lt - pos_);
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
        const std::string_view rest = doc_.substr(pos_);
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
            text_ = doc_.substr(begin, pos_ - 3 - begin);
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
    const std::size_t end = doc_.find(terminator, pos_);
    if (end == std::string_view::npos)
        fail(QStringLiteral("unterminated %1").arg(QLatin1String(what)));
    pos_ = end + terminator.size();
}

std::string_view XmlScanner::tag_name() {
    const std::size_t begin = pos_;
    while (pos_ < doc_.size() && !is_name_end(doc_[pos_]) && doc_[pos_] != '<' &&
           doc_[pos_] != '"' && doc_[pos_] != '\'')
        ++pos_;
    if (pos_ == begin)
        fail(QStringLiteral("malformed tag"));
    return doc_.substr(begin, pos_ - begin);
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
        while (pos_ < doc_.size() && is_space(doc_[pos_]))
            ++pos_;
        if (pos_ >= doc_.size())
            fail(QStringLiteral("document ends inside a tag"));
        if (doc_[pos_] == '>') {
            ++pos_;
            break;
        }
        if (doc_[pos_] == '/') {
            if (pos_ + 1 >= doc_.size() || doc_[pos_ + 1] != '>')
                fail(QStringLiteral("malformed tag"));
            pos_ += 2;
            self_closing = true;
            break;
        }
        if (pos_ == before_space)
            fail(QStringLiteral("attributes must be separated by white space"));
        const std::string_view attribute_name = tag_name();
        while (pos_ < doc_.size() && is_space(doc_[pos_]))
            ++pos_;
        if (pos_ >= doc_.size() || doc_[pos_] != '=')
            fail(QStringLiteral("attribute without value"));
        ++pos_;
        while (pos_ < doc_.size() && is_space(doc_[pos_]))
            ++pos_;
        if (pos_ >= doc_.size() || (doc_[pos_] != '"' && doc_[pos_] != '\''))
            fail(QStringLiteral("attribute value without quotes"));
        const char quote = doc_[pos_++];
        const std::size_t close = doc_.find(quote, pos_);
        if (close == std::string_view::npos)
            fail(QStringLiteral("unterminated attribute value"));
        const std::string_view value = doc_.substr(pos_, close - pos_);
        if (value.find('<') != std::string_view::npos)
            fail(QStringLiteral("'<' in an attribute value"));
        attributes_.push_back({attribute_name, value});
        pos_ = close + 1;
    }
    open_.push_back(qualified);
    root_seen_ = true;
    name_ = local_part(qualified);
    self_closing_pending_ = self_closing;
    return Token::StartElement;
}

XmlScanner::Token XmlScanner::end_tag() {
    pos_ += 2; // "</"
    const std::string_view qualified = tag_name();
    while (pos_ < doc_.size() && is_space(doc_[pos_]))
        ++pos_;
    if (pos_ >= doc_.size() || doc_[pos_] != '>')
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
        if (local_part(a.name) == local_name)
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
