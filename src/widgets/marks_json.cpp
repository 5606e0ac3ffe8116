#include "widgets/marks_json.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolvar {
namespace {

using Json = nlohmann::ordered_json;

// Builds the value from the parser's events. nlohmann's own builder finds each key by a
// linear search of its object, and a callback (the way to bound the depth through it) makes
// it quadratic in the length of a list; an object's members are gathered here in a list of
// their own, looked up through a hash table once the object is large, and moved into the
// object when it ends.
class MarksBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit MarksBuilder(Json& root)
        : root_(root) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(v); }
    bool number_unsigned(number_unsigned_t v) { return value(v); }
    bool number_float(number_float_t v, const string_t&) { return value(v); }
    bool string(string_t& v) { return value(std::move(v)); }
    bool binary(binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool key(string_t& key);
    bool end_object();
    bool end_array() {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        failure_ = QString::fromUtf8(e.what());
        return false;
    }

    bool too_deep() const { return too_deep_; }
    const QString& failure() const { return failure_; }
    const QStringList& duplicates() const { return duplicates_; }

private:
    using Members = std::vector<std::pair<std::string, Json>>;
    // An object with more members than this finds its keys through a hash table.
    static constexpr std::size_t linear_keys = 16;

    struct Frame {
        Json* value = nullptr; // in its parent, which gets no other member while it is open
        std::string name;      // its key in its parent, for the diagnostics
        Members members;       // an object's, until it ends
        std::size_t pending = 0;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    template <typename Value> Json* place(Value&& v);
    template <typename Value> bool value(Value&& v) {
        place(std::forward<Value>(v));
        return true;
    }
    bool open(Json container);
    std::optional<std::size_t> find_member(Frame& frame, const std::string& key) const;
    void note_duplicate(const std::string& key);

    Json& root_;
    std::vector<Frame> frames_;
    bool too_deep_ = false;
    QString failure_;
    QStringList duplicates_;
};

template <typename Value> Json* MarksBuilder::place(Value&& v) {
    if (frames_.empty()) {
        root_ = Json(std::forward<Value>(v));
        return &root_;
    }
    Frame& top = frames_.back();
    if (top.value->is_array()) {
        auto& array = top.value->get_ref<Json::array_t&>();
        array.emplace_back(std::forward<Value>(v));
        return &array.back();
    }
    Json& slot = top.members[top.pending].second;
    slot = Json(std::forward<Value>(v));
    return &slot;
}

bool MarksBuilder::open(Json container) {
    if (int(frames_.size()) >= marks_max_depth) {
        too_deep_ = true;
        return false;
    }
    std::string name;
    if (!frames_.empty()) {
        const Frame& top = frames_.back();
        name = top.value->is_array() ? '[' + std::to_string(top.value->size() + 1) + ']'
                                     : top.members[top.pending].first;
    }
    Json* slot = place(std::move(container));
    frames_.push_back({slot, std::move(name), {}, 0, {}});
    return true;
}

std::optional<std::size_t> MarksBuilder::find_member(Frame& frame, const std::string& key) const {
    if (frame.index) {
        const auto found = frame.index->find(key);
        return found == frame.index->end() ? std::nullopt : std::optional(found->second);
    }
    for (std::size_t i = 0; i < frame.members.size(); ++i)
        if (frame.members[i].first == key)
            return i;
    return std::nullopt;
}

bool MarksBuilder::key(string_t& key) {
    Frame& top = frames_.back();
    if (const auto at = find_member(top, key)) {
        note_duplicate(key);
        top.pending = *at;
        return true;
    }
    top.pending = top.members.size();
    if (top.index)
        top.index->emplace(key, top.pending);
    top.members.emplace_back(std::move(key), nullptr);
    if (!top.index && top.members.size() > linear_keys) {
        top.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < top.members.size(); ++i)
            top.index->emplace(top.members[i].first, i);
    }
    return true;
}

bool MarksBuilder::end_object() {
    Frame& top = frames_.back();
    // ordered_map is a vector of its members: appended in order, there is nothing to find.
    auto& object = static_cast<Json::object_t::Container&>(top.value->get_ref<Json::object_t&>());
    object.reserve(top.members.size());
    for (auto& [key, member] : top.members)
        object.emplace_back(std::move(key), std::move(member));
    frames_.pop_back();
    return true;
}

void MarksBuilder::note_duplicate(const std::string& key) {
    constexpr qsizetype named = 10;
    if (duplicates_.size() >= named)
        return;
    QStringList path;
    for (std::size_t i = 1; i < frames_.size(); ++i)
        path << QStringLiteral("\"%1\"").arg(QString::fromStdString(frames_[i].name));
    path << QStringLiteral("\"%1\"").arg(QString::fromStdString(key));
    duplicates_ << path.join(QStringLiteral(" / "));
}

} // namespace

MarksParse parse_marks(const QByteArray& bytes) {
    MarksParse parse;
    Json root;
    MarksBuilder builder(root);
    if (Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder)) {
        parse.marks = std::move(root);
        parse.duplicates = builder.duplicates();
    } else if (builder.too_deep()) {
        parse.failure = QStringLiteral("it nests more than %1 levels deep").arg(marks_max_depth);
    } else {
        parse.failure = builder.failure();
    }
    return parse;
}

QByteArray serialize_marks(const Json& marks, LineEnds ends) {
    // Strings never hold a raw line end (JSON escapes it), so every one is the layout's.
    return QByteArray::fromStdString(with_line_ends(marks.dump(4, ' ', true), ends));
}

} // namespace tolvar
