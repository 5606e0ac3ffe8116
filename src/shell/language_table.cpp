/*
 * Keeps the screen texts as a constant array, one row per key with a text for each language, and
 * turns it once into maps from language name to key to text. The first call of instance() builds
 * these maps, and nothing changes them afterwards. A lookup goes by language name first and by key
 * second, so callers pass the name as names() gives it, not an index.
 */
#include "shell/language_table.h"

namespace tolvar {
namespace {

struct Entry {
    const char* key;
    const char8_t* texts[3]; // English, 日本語, Tiếng Việt
};

// Every screen text that follows the language, in the composed (NFC) form.
const Entry entries[] = {
    {"hint_text",
     {u8"Enter Program number", u8"プログラム番号を入力", u8"Nhập mã số chương trình"}},
    {"button_text", {u8"Run PLC", u8"PLCプログラム呼出", u8"Chạy PLC"}},
    {"plc_ready", {u8"Ready to Run", u8"起動可能‼", u8"Sẵn sàng để chạy"}},
    {"plc_calling",
     {u8"Calling PLC program...", u8"PLC呼び出し中...", u8"Đang gọi chương trình PLC..."}},
    {"sw_on", {u8"Start running...", u8"起動スタート...", u8"Bắt đầu chạy..."}},
    {"running", {u8"On Running...", u8"起動中", u8"Đang chạy!"}},
    {"title", {u8"Image Loader", u8"Image Loader", u8"Cách đặt sản phẩm"}},
    {"image_not_found",
     {u8"Image not found", u8"画像を見つけることができません", u8"Không có hình ảnh tương ứng"}},
    {"setting_dir_hint_text",
     {u8"Enter image directory path", u8"画像ディレクトリパスを入力してください",
      u8"Chọn đường dẫn thư mục hình ảnh."}},
    {"search_product", {u8"Search Product", u8"製品を検索", u8"Tìm kiếm mã hàng"}},
    {"program_header", {u8"Programs", u8"プログラム番号", u8"Mã chương trình"}},
    {"product_header", {u8"Products", u8"部品番号", u8"Mã sản phẩm"}},
    {"product_title", {u8"Product list", u8"部品リスト", u8"Danh sách mã hàng"}},
    {"total_product", {u8"Total Products: ", u8"Total: ", u8"Tổng số mã hàng: "}},
    {"enter_product_file_path",
     {u8"Enter products file path", u8"プログラム番号リストファイルパスを入力してください",
      u8"Chọn đường dẫn file chứa thông tin mã hàng"}},
    {"plc_error",
     {u8"Failed to connect with PLC. Try to disable other programs that are connecting with PLC, "
      u8"then try again!",
      u8"PLCとの接続に失敗しました。PLCに接続している他のプログラムを無効にしてから、再度お試しくだ"
      u8"さい！",
      u8"Không thể kết nối với PLC. Hãy thử tắt các chương trình khác đang kết nối với PLC, sau đó "
      u8"thử lại!"}},
    {"save_checkpoint", {u8"Save Checkpoint", u8"Save Checkpoint", u8"Lưu Checkpoint"}},
    {"enter_cp_number",
     {u8"Enter checkpoint number", u8"チェックポイント番号を入力", u8"Nhập số của checkpoint"}},
    {"remove_checkpoint", {u8"Remove Checkpoint", u8"Remove Checkpoint", u8"Xóa Checkpoint"}},
};

// The cast changes only the pointer's type: the bytes of a u8 literal are UTF-8 whatever character
// set the compiler uses for plain literals.
QString from_u8(const char8_t* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

} // namespace

// A function-local static is built on first use, and C++ makes other threads wait until its
// constructor has finished.
const LanguageTable& LanguageTable::instance() {
    static const LanguageTable table;
    return table;
}

LanguageTable::LanguageTable() {
    // The order must match that of Entry::texts, because `lang` indexes both: 0 pairs "English"
    // with texts[0], 2 pairs "Tiếng Việt" with texts[2]. Swapping two names would file their texts
    // under the wrong language.
    names_ = {from_u8(u8"English"), from_u8(u8"日本語"), from_u8(u8"Tiếng Việt")};
    for (int lang = 0; lang < 3; ++lang) {
        QMap<QString, QString> texts;
        for (const Entry& e : entries)
            texts.insert(QString::fromLatin1(e.key), from_u8(e.texts[lang]));
        texts_.insert(names_[lang], texts);
    }
    // Filled from the array to keep its order, "hint_text" first; a QMap would give the keys
    // sorted.
    for (const Entry& e : entries)
        keys_.append(QString::fromLatin1(e.key));
}

std::optional<QString> LanguageTable::text(const QString& language, const QString& key) const {
    const auto lang = texts_.constFind(language);
    // Must come before the second lookup, since an end iterator may not be dereferenced.
    if (lang == texts_.constEnd())
        return std::nullopt;
    const auto text = lang->constFind(key);
    if (text == lang->constEnd())
        return std::nullopt;
    return *text;
}

bool LanguageTable::has_language(const QString& language) const {
    return texts_.contains(language);
}

// The spelling must equal an entry of names_ exactly, or text() finds nothing for the default
// language.
QString LanguageTable::default_language() {
    return from_u8(u8"日本語");
}

} // namespace tolvar
