#include "shell/station_texts.h"

#include "shell/language_table.h"

#include <algorithm>

namespace tolvar {
namespace {

struct Entry {
    const char* key;
    const char8_t* texts[3]; // in the language table's order: English, 日本語, Tiếng Việt
};

// %1 stands for a number the layout fills in.
const Entry entries[] = {
    {"search_program", {u8"Search program", u8"プログラムを検索", u8"Tìm chương trình"}},
    {"servo_on", {u8"Servo ON", u8"サーボON", u8"Bật servo"}},
    {"prepare",
     {u8"Auto mode and servo on", u8"自動モードにしてサーボON",
      u8"Chuyển sang chế độ tự động và bật servo"}},
    {"browse_lines",
     {u8"Browse products by machine line", u8"ライン別に製品を表示",
      u8"Xem mã hàng theo dây chuyền"}},
    {"back", {u8"Back to the operator screen", u8"操作画面に戻る", u8"Quay lại màn hình vận hành"}},
    {"back_to_lines",
     {u8"Back to the machine lines", u8"ライン選択に戻る", u8"Quay lại chọn dây chuyền"}},
    {"history", {u8"Run history", u8"運転履歴", u8"Lịch sử chạy máy"}},
    {"history_per_hour",
     {u8"Today: runs per hour", u8"本日：時間ごとの運転数", u8"Hôm nay: số lần chạy mỗi giờ"}},
    {"history_cycle",
     {u8"Mean cycle time per hour", u8"時間ごとの平均サイクルタイム",
      u8"Thời gian chu kỳ trung bình mỗi giờ"}},
    {"history_latest", {u8"Latest runs", u8"最近の運転", u8"Các lần chạy gần nhất"}},
    // A run whose end the station did not see: no verdict.
    {"history_interrupted", {u8"Interrupted", u8"中断", u8"Gián đoạn"}},
    {"history_empty",
     {u8"No runs recorded yet", u8"運転の記録はまだありません", u8"Chưa có lần chạy nào được ghi"}},
    {"history_unreadable",
     {u8"The run history could not be read", u8"運転履歴を読み込めませんでした",
      u8"Không đọc được lịch sử chạy máy"}},
    {"close", {u8"Close", u8"閉じる", u8"Đóng"}},
    {"select_line", {u8"Select Machine Line", u8"ラインを選択", u8"Chọn dây chuyền máy"}},
    {"no_products", {u8"No products", u8"製品がありません", u8"Không có mã hàng"}},
    {"setup_image", {u8"Setup image", u8"段取り画像", u8"Hình ảnh cách đặt sản phẩm"}},
    {"qr_code", {u8"QR code", u8"QRコード", u8"Mã QR"}},
    {"product", {u8"Product", u8"製品", u8"Mã hàng"}},
    {"checkpoint_passed",
     {u8"Checkpoint %1 passed", u8"チェックポイント%1 通過", u8"Checkpoint %1 đã qua"}},
    {"checkpoint_not_passed",
     {u8"Checkpoint %1 not passed", u8"チェックポイント%1 未通過", u8"Checkpoint %1 chưa qua"}},
    {"ok", {u8"OK", u8"OK", u8"OK"}},
    {"add_mark",
     {u8"Add checkpoint mark", u8"チェックポイントの印を追加", u8"Thêm dấu checkpoint"}},
    {"remove_marks",
     {u8"Remove checkpoint marks", u8"チェックポイントの印を削除", u8"Xóa dấu checkpoint"}},
    {"hide_marks", {u8"Hide marks", u8"印を隠す", u8"Ẩn các dấu"}},
    {"show_marks", {u8"Show marks", u8"印を表示", u8"Hiện các dấu"}},
    // The marks file's failures: %1 is the file, %2 the reason.
    {"marks_unreadable",
     {u8"The marks file %1 cannot be read (%2). It was left as it is.",
      u8"印のファイル %1 を読み込めません（%2）。ファイルはそのままです。",
      u8"Không đọc được tệp dấu %1 (%2). Tệp được giữ nguyên."}},
    {"marks_unwritable",
     {u8"The marks file %1 cannot be written (%2).", u8"印のファイル %1 に書き込めません（%2）。",
      u8"Không ghi được tệp dấu %1 (%2)."}},
    {"mark_not_saved",
     {u8"The mark was not saved.", u8"印は保存されていません。", u8"Dấu chưa được lưu."}},
    {"marks_not_removed",
     {u8"No marks were removed.", u8"印は削除されていません。", u8"Không có dấu nào bị xóa."}},
    // The PLC link in the title bar: %1 is the PLC's address; then the round-trip time in
    // ms, or the clock time since the link is down and the last failure.
    {"plc_link_unset", {u8"PLC not set up", u8"PLC未設定", u8"Chưa cài đặt PLC"}},
    {"plc_link_waiting",
     {u8"PLC %1 waiting for the first poll", u8"PLC %1 最初の読み取りを待っています",
      u8"PLC %1 đang chờ lần đọc đầu tiên"}},
    {"plc_link_online",
     {u8"PLC %1 online, %2 ms", u8"PLC %1 接続中、%2 ms", u8"PLC %1 trực tuyến, %2 ms"}},
    {"plc_link_offline",
     {u8"PLC %1 offline since %2: %3", u8"PLC %1 %2から切断: %3",
      u8"PLC %1 mất kết nối từ %2: %3"}},
    {"plc_timed_out", {u8"timed out", u8"タイムアウト", u8"hết thời gian chờ"}},
    {"plc_end_code", {u8"end code %1", u8"終了コード %1", u8"mã kết thúc %1"}},
    {"plc_incomplete",
     {u8"incomplete status", u8"ステータスが不完全", u8"trạng thái không đầy đủ"}},
    // The PLC's program beside the program on screen: %1 the PLC's, %2 the screen's.
    {"plc_program_unknown",
     {u8"PLC program unknown", u8"PLCのプログラム不明", u8"Chưa rõ chương trình PLC"}},
    {"plc_program_only", {u8"PLC program %1", u8"PLCプログラム %1", u8"Chương trình PLC %1"}},
    {"plc_program_same",
     {u8"PLC program %1, on screen %2", u8"PLCプログラム %1、画面 %2",
      u8"Chương trình PLC %1, trên màn hình %2"}},
    {"plc_program_differs",
     {u8"PLC program %1 differs from %2 on screen", u8"PLCプログラム %1 は画面の %2 と異なります",
      u8"Chương trình PLC %1 khác %2 trên màn hình"}},
    // The message line under the program entry: the latest popup and its clock time.
    {"last_message", {u8"Last message", u8"最新のメッセージ", u8"Thông báo gần nhất"}},
    // The link while the PLC does not answer: %1 the address, %2 the seconds since it last
    // did; the run button and the checkpoint row are dimmed under the second text.
    {"plc_link_silent",
     {u8"PLC %1 no answer for %2 s", u8"PLC %1 %2秒間応答なし",
      u8"PLC %1 không phản hồi trong %2 giây"}},
    {"plc_offline_since",
     {u8"PLC offline since %1", u8"PLC %1から切断", u8"PLC mất kết nối từ %1"}},
    {"plc_offline_suffix", {u8", PLC offline", u8"、PLC切断", u8", PLC mất kết nối"}},
    // Why a command was not sent to the machine: %1 and %2 are program numbers, or the
    // clock time since the PLC is offline.
    {"refused_covered",
     {u8"Close what is open over the operator screen first: nothing was sent to the machine.",
      u8"操作画面の上に開いているものを先に閉じてください。機械には何も送信していません。",
      u8"Hãy đóng cửa sổ đang mở trên màn hình vận hành trước: chưa gửi gì đến máy."}},
    {"refused_popup",
     {u8"Close the message first: nothing was sent to the machine.",
      u8"先にメッセージを閉じてください。機械には何も送信していません。",
      u8"Hãy đóng thông báo trước: chưa gửi gì đến máy."}},
    {"refused_start_under_way",
     {u8"A start is already under way: no second start was sent.",
      u8"運転開始はすでに処理中です。2回目の開始は送信していません。",
      u8"Lệnh chạy đang được thực hiện: không gửi lệnh chạy thứ hai."}},
    {"refused_running_start",
     {u8"The machine is running program %1: no start was sent.",
      u8"機械はプログラム %1 を運転中です。運転開始は送信していません。",
      u8"Máy đang chạy chương trình %1: không gửi lệnh chạy."}},
    {"refused_running_call",
     {u8"The machine is running program %1: nothing was sent. Enter calls %2 once the run has "
      u8"ended.",
      u8"機械はプログラム %1 を運転中です。何も送信していません。運転が終わってから Enter で "
      u8"%2 を呼び出します。",
      u8"Máy đang chạy chương trình %1: chưa gửi gì. Nhấn Enter để gọi %2 sau khi máy chạy "
      u8"xong."}},
    {"refused_running_prepare",
     {u8"The machine is running program %1: Servo ON sent nothing.",
      u8"機械はプログラム %1 を運転中です。サーボONは何も送信していません。",
      u8"Máy đang chạy chương trình %1: Bật servo không gửi gì."}},
    {"refused_offline",
     {u8"The PLC is offline since %1: nothing was sent.",
      u8"PLCは %1 から切断されています。何も送信していません。",
      u8"PLC mất kết nối từ %1: chưa gửi gì."}},
    {"refused_no_picture",
     {u8"No setup image is shown: no start was sent. Enter shows and calls the program in the "
      u8"entry.",
      u8"段取り画像が表示されていません。運転開始は送信していません。Enter で入力欄の"
      u8"プログラムを表示して呼び出します。",
      u8"Không có hình cách đặt sản phẩm: không gửi lệnh chạy. Nhấn Enter để hiện và gọi "
      u8"chương trình trong ô nhập."}},
    {"refused_screen_changed",
     {u8"The screen no longer shows %1: its program call was not sent.",
      u8"画面にはもう %1 が表示されていません。その呼び出しは送信していません。",
      u8"Màn hình không còn hiện %1: không gửi lệnh gọi chương trình đó."}},
    {"refused_entry_differs",
     {u8"The entry holds \"%1\" and the screen shows %2: no start was sent. Enter shows and "
      u8"calls the program in the entry.",
      u8"入力欄は「%1」、画面は %2 です。運転開始は送信していません。Enter で入力欄の"
      u8"プログラムを表示して呼び出します。",
      u8"Ô nhập là \"%1\", màn hình hiện %2: không gửi lệnh chạy. Nhấn Enter để hiện và gọi "
      u8"chương trình trong ô nhập."}},
    {"refused_no_plc_program",
     {u8"The PLC has not reported its program yet: no start was sent. Enter calls %1.",
      u8"PLCはまだプログラムを報告していません。運転開始は送信していません。Enter で %1 を"
      u8"呼び出します。",
      u8"PLC chưa báo chương trình: không gửi lệnh chạy. Nhấn Enter để gọi %1."}},
    {"refused_programs_differ",
     {u8"The PLC holds program %1 and the screen shows %2: no start was sent. Enter calls %2.",
      u8"PLCはプログラム %1、画面は %2 です。運転開始は送信していません。Enter で %2 を"
      u8"呼び出します。",
      u8"PLC đang giữ chương trình %1, màn hình hiện %2: không gửi lệnh chạy. Nhấn Enter để "
      u8"gọi %2."}},
    {"start_late",
     {u8"The start of %1 could not be sent in its time (the PLC link was busy): nothing was "
      u8"sent.",
      u8"%1 の運転開始を時間内に送信できませんでした（PLCとの通信が混雑）。何も送信していません。",
      u8"Không gửi được lệnh chạy %1 đúng lúc (kết nối PLC đang bận): chưa gửi gì."}},
    // A bit that a failed command left away from rest: %1 the device, %2 its plc.ini key,
    // %3 its value, %4 since when, %5 why.
    {"release_pending",
     {u8"%1 (%2) is still %3 since %4: %5. Retrying to put it back…",
      u8"%1（%2）は %4 から %3 のままです: %5。戻す操作を再試行しています…",
      u8"%1 (%2) vẫn là %3 từ %4: %5. Đang thử đặt lại…"}},
    // A run whose end fell while the PLC did not answer: %1 the program, %2 the clock time.
    {"run_interrupted",
     {u8"The run of %1 was interrupted by the link loss at %2, result unknown.",
      u8"%1 の運転は %2 の通信切断で中断されました。結果は不明です。",
      u8"Lần chạy %1 bị gián đoạn do mất kết nối lúc %2, không rõ kết quả."}},
    {"start_run", {u8"Start run", u8"運転開始", u8"Bắt đầu chạy"}},
    {"start_run_hold",
     {u8"Hold to start the run", u8"長押しで運転開始", u8"Nhấn giữ để bắt đầu chạy"}},
};

QString from_u8(const char8_t* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

} // namespace

QString StationTexts::text(const QString& key, const QString& language) const {
    return station_text(key, language);
}

QString station_text(const QString& key, const QString& language) {
    const int lang = std::max(0, int(LanguageTable::instance().names().indexOf(language)));
    for (const Entry& e : entries) {
        if (key == QLatin1String(e.key))
            return from_u8(e.texts[lang]);
    }
    return key;
}

} // namespace tolvar
