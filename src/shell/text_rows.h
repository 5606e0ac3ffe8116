#pragma once
// The station's texts, one row per key, a text per language in the order of
// `text_languages` (English, 日本語, Tiếng Việt). %1, %2, ... stand for what the code fills in.
#include "shell/texts.h"

namespace tolvar {

inline constexpr std::array text_rows = {
    // The language table: the screen texts that follow the language (the settings dialog,
    // the browsing screens, the run button, the popups), in the composed (NFC) form.
    row("hint_text", u8"Enter Program number", u8"プログラム番号を入力",
        u8"Nhập mã số chương trình"),
    row("button_text", u8"Run PLC", u8"PLCプログラム呼出", u8"Chạy PLC"),
    row("plc_ready", u8"Ready to Run", u8"起動可能‼", u8"Sẵn sàng để chạy"),
    row("plc_calling", u8"Calling PLC program...", u8"PLC呼び出し中...",
        u8"Đang gọi chương trình PLC..."),
    row("sw_on", u8"Start running...", u8"起動スタート...", u8"Bắt đầu chạy..."),
    row("running", u8"On Running...", u8"起動中", u8"Đang chạy!"),
    row("title", u8"Image Loader", u8"Image Loader", u8"Cách đặt sản phẩm"),
    row("image_not_found", u8"Image not found", u8"画像を見つけることができません",
        u8"Không có hình ảnh tương ứng"),
    row("setting_dir_hint_text", u8"Enter image directory path",
        u8"画像ディレクトリパスを入力してください", u8"Chọn đường dẫn thư mục hình ảnh."),
    row("search_product", u8"Search Product", u8"製品を検索", u8"Tìm kiếm mã hàng"),
    row("program_header", u8"Programs", u8"プログラム番号", u8"Mã chương trình"),
    row("product_header", u8"Products", u8"部品番号", u8"Mã sản phẩm"),
    row("product_title", u8"Product list", u8"部品リスト", u8"Danh sách mã hàng"),
    row("total_product", u8"Total Products: ", u8"Total: ", u8"Tổng số mã hàng: "),
    row("enter_product_file_path", u8"Enter products file path",
        u8"プログラム番号リストファイルパスを入力してください",
        u8"Chọn đường dẫn file chứa thông tin mã hàng"),
    row("plc_error",
        u8"Failed to connect with PLC. Try to disable other programs that are connecting with PLC, "
        u8"then try again!",
        u8"PLCとの接続に失敗しました。PLCに接続している他のプログラムを無効にしてから、再度お試しく"
        u8"だ"
        u8"さい！",
        u8"Không thể kết nối với PLC. Hãy thử tắt các chương trình khác đang kết nối với PLC, sau "
        u8"đó "
        u8"thử lại!"),
    row("save_checkpoint", u8"Save Checkpoint", u8"Save Checkpoint", u8"Lưu Checkpoint"),
    row("enter_cp_number", u8"Enter checkpoint number", u8"チェックポイント番号を入力",
        u8"Nhập số của checkpoint"),
    row("remove_checkpoint", u8"Remove Checkpoint", u8"Remove Checkpoint", u8"Xóa Checkpoint"),
    // The station's own texts: accessible names, the link and message lines, refusals.
    row("search_program", u8"Search program", u8"プログラムを検索", u8"Tìm chương trình"),
    row("servo_on", u8"Servo ON", u8"サーボON", u8"Bật servo"),
    row("prepare", u8"Auto mode and servo on", u8"自動モードにしてサーボON",
        u8"Chuyển sang chế độ tự động và bật servo"),
    row("browse_lines", u8"Browse products by machine line", u8"ライン別に製品を表示",
        u8"Xem mã hàng theo dây chuyền"),
    row("back", u8"Back to the operator screen", u8"操作画面に戻る",
        u8"Quay lại màn hình vận hành"),
    row("back_to_lines", u8"Back to the machine lines", u8"ライン選択に戻る",
        u8"Quay lại chọn dây chuyền"),
    row("history", u8"Run history", u8"運転履歴", u8"Lịch sử chạy máy"),
    row("history_per_hour", u8"Today: runs per hour", u8"本日：時間ごとの運転数",
        u8"Hôm nay: số lần chạy mỗi giờ"),
    row("history_cycle", u8"Mean cycle time per hour", u8"時間ごとの平均サイクルタイム",
        u8"Thời gian chu kỳ trung bình mỗi giờ"),
    row("history_latest", u8"Latest runs", u8"最近の運転", u8"Các lần chạy gần nhất"),
    // A run whose end the station did not see: no verdict.
    row("history_interrupted", u8"Interrupted", u8"中断", u8"Gián đoạn"),
    row("history_empty", u8"No runs recorded yet", u8"運転の記録はまだありません",
        u8"Chưa có lần chạy nào được ghi"),
    row("history_unreadable", u8"The run history could not be read",
        u8"運転履歴を読み込めませんでした", u8"Không đọc được lịch sử chạy máy"),
    row("close", u8"Close", u8"閉じる", u8"Đóng"),
    row("select_line", u8"Select Machine Line", u8"ラインを選択", u8"Chọn dây chuyền máy"),
    row("no_products", u8"No products", u8"製品がありません", u8"Không có mã hàng"),
    row("setup_image", u8"Setup image", u8"段取り画像", u8"Hình ảnh cách đặt sản phẩm"),
    row("qr_code", u8"QR code", u8"QRコード", u8"Mã QR"),
    row("product", u8"Product", u8"製品", u8"Mã hàng"),
    row("checkpoint_passed", u8"Checkpoint %1 passed", u8"チェックポイント%1 通過",
        u8"Checkpoint %1 đã qua"),
    row("checkpoint_not_passed", u8"Checkpoint %1 not passed", u8"チェックポイント%1 未通過",
        u8"Checkpoint %1 chưa qua"),
    row("ok", u8"OK", u8"OK", u8"OK"),
    row("add_mark", u8"Add checkpoint mark", u8"チェックポイントの印を追加",
        u8"Thêm dấu checkpoint"),
    row("remove_marks", u8"Remove checkpoint marks", u8"チェックポイントの印を削除",
        u8"Xóa dấu checkpoint"),
    row("hide_marks", u8"Hide marks", u8"印を隠す", u8"Ẩn các dấu"),
    row("show_marks", u8"Show marks", u8"印を表示", u8"Hiện các dấu"),
    // The marks file's failures: %1 is the file, %2 the reason.
    row("marks_unreadable", u8"The marks file %1 cannot be read (%2). It was left as it is.",
        u8"印のファイル %1 を読み込めません（%2）。ファイルはそのままです。",
        u8"Không đọc được tệp dấu %1 (%2). Tệp được giữ nguyên."),
    row("marks_unwritable", u8"The marks file %1 cannot be written (%2).",
        u8"印のファイル %1 に書き込めません（%2）。", u8"Không ghi được tệp dấu %1 (%2)."),
    row("mark_not_saved", u8"The mark was not saved.", u8"印は保存されていません。",
        u8"Dấu chưa được lưu."),
    row("marks_not_removed", u8"No marks were removed.", u8"印は削除されていません。",
        u8"Không có dấu nào bị xóa."),
    // The PLC link in the title bar: %1 is the PLC's address; then the round-trip time in
    // ms, or the clock time since the link is down and the last failure.
    row("plc_link_unset", u8"PLC not set up", u8"PLC未設定", u8"Chưa cài đặt PLC"),
    row("plc_link_waiting", u8"PLC %1 waiting for the first poll",
        u8"PLC %1 最初の読み取りを待っています", u8"PLC %1 đang chờ lần đọc đầu tiên"),
    row("plc_link_online", u8"PLC %1 online, %2 ms", u8"PLC %1 接続中、%2 ms",
        u8"PLC %1 trực tuyến, %2 ms"),
    row("plc_link_offline", u8"PLC %1 offline since %2: %3", u8"PLC %1 %2から切断: %3",
        u8"PLC %1 mất kết nối từ %2: %3"),
    row("plc_timed_out", u8"timed out", u8"タイムアウト", u8"hết thời gian chờ"),
    row("plc_end_code", u8"end code %1", u8"終了コード %1", u8"mã kết thúc %1"),
    row("plc_incomplete", u8"incomplete status", u8"ステータスが不完全",
        u8"trạng thái không đầy đủ"),
    // The PLC's program beside the program on screen: %1 the PLC's, %2 the screen's.
    row("plc_program_unknown", u8"PLC program unknown", u8"PLCのプログラム不明",
        u8"Chưa rõ chương trình PLC"),
    row("plc_program_only", u8"PLC program %1", u8"PLCプログラム %1", u8"Chương trình PLC %1"),
    row("plc_program_same", u8"PLC program %1, on screen %2", u8"PLCプログラム %1、画面 %2",
        u8"Chương trình PLC %1, trên màn hình %2"),
    row("plc_program_differs", u8"PLC program %1 differs from %2 on screen",
        u8"PLCプログラム %1 は画面の %2 と異なります",
        u8"Chương trình PLC %1 khác %2 trên màn hình"),
    // The message line under the program entry: the latest popup and its clock time.
    row("last_message", u8"Last message", u8"最新のメッセージ", u8"Thông báo gần nhất"),
    // The link while the PLC does not answer: %1 the address, %2 the seconds since it last
    // did; the run button and the checkpoint row are dimmed under the second text.
    row("plc_link_silent", u8"PLC %1 no answer for %2 s", u8"PLC %1 %2秒間応答なし",
        u8"PLC %1 không phản hồi trong %2 giây"),
    row("plc_offline_since", u8"PLC offline since %1", u8"PLC %1から切断",
        u8"PLC mất kết nối từ %1"),
    row("plc_offline_suffix", u8", PLC offline", u8"、PLC切断", u8", PLC mất kết nối"),
    // Why a command was not sent to the machine: %1 and %2 are program numbers, or the
    // clock time since the PLC is offline.
    row("refused_covered",
        u8"Close what is open over the operator screen first: nothing was sent to the machine.",
        u8"操作画面の上に開いているものを先に閉じてください。機械には何も送信していません。",
        u8"Hãy đóng cửa sổ đang mở trên màn hình vận hành trước: chưa gửi gì đến máy."),
    row("refused_popup", u8"Close the message first: nothing was sent to the machine.",
        u8"先にメッセージを閉じてください。機械には何も送信していません。",
        u8"Hãy đóng thông báo trước: chưa gửi gì đến máy."),
    row("refused_start_under_way", u8"A start is already under way: no second start was sent.",
        u8"運転開始はすでに処理中です。2回目の開始は送信していません。",
        u8"Lệnh chạy đang được thực hiện: không gửi lệnh chạy thứ hai."),
    row("refused_running_start", u8"The machine is running program %1: no start was sent.",
        u8"機械はプログラム %1 を運転中です。運転開始は送信していません。",
        u8"Máy đang chạy chương trình %1: không gửi lệnh chạy."),
    row("refused_running_call",
        u8"The machine is running program %1: nothing was sent. Enter calls %2 once the run has "
        u8"ended.",
        u8"機械はプログラム %1 を運転中です。何も送信していません。運転が終わってから Enter で "
        u8"%2 を呼び出します。",
        u8"Máy đang chạy chương trình %1: chưa gửi gì. Nhấn Enter để gọi %2 sau khi máy chạy "
        u8"xong."),
    row("refused_running_prepare", u8"The machine is running program %1: Servo ON sent nothing.",
        u8"機械はプログラム %1 を運転中です。サーボONは何も送信していません。",
        u8"Máy đang chạy chương trình %1: Bật servo không gửi gì."),
    row("refused_offline", u8"The PLC is offline since %1: nothing was sent.",
        u8"PLCは %1 から切断されています。何も送信していません。",
        u8"PLC mất kết nối từ %1: chưa gửi gì."),
    row("refused_no_picture",
        u8"No setup image is shown: no start was sent. Enter shows and calls the program in the "
        u8"entry.",
        u8"段取り画像が表示されていません。運転開始は送信していません。Enter で入力欄の"
        u8"プログラムを表示して呼び出します。",
        u8"Không có hình cách đặt sản phẩm: không gửi lệnh chạy. Nhấn Enter để hiện và gọi "
        u8"chương trình trong ô nhập."),
    row("refused_screen_changed", u8"The screen no longer shows %1: its program call was not sent.",
        u8"画面にはもう %1 が表示されていません。その呼び出しは送信していません。",
        u8"Màn hình không còn hiện %1: không gửi lệnh gọi chương trình đó."),
    row("refused_entry_differs",
        u8"The entry holds \"%1\" and the screen shows %2: no start was sent. Enter shows and "
        u8"calls the program in the entry.",
        u8"入力欄は「%1」、画面は %2 です。運転開始は送信していません。Enter で入力欄の"
        u8"プログラムを表示して呼び出します。",
        u8"Ô nhập là \"%1\", màn hình hiện %2: không gửi lệnh chạy. Nhấn Enter để hiện và gọi "
        u8"chương trình trong ô nhập."),
    row("refused_no_plc_program",
        u8"The PLC has not reported its program yet: no start was sent. Enter calls %1.",
        u8"PLCはまだプログラムを報告していません。運転開始は送信していません。Enter で %1 を"
        u8"呼び出します。",
        u8"PLC chưa báo chương trình: không gửi lệnh chạy. Nhấn Enter để gọi %1."),
    row("refused_programs_differ",
        u8"The PLC holds program %1 and the screen shows %2: no start was sent. Enter calls %2.",
        u8"PLCはプログラム %1、画面は %2 です。運転開始は送信していません。Enter で %2 を"
        u8"呼び出します。",
        u8"PLC đang giữ chương trình %1, màn hình hiện %2: không gửi lệnh chạy. Nhấn Enter để "
        u8"gọi %2."),
    row("start_late",
        u8"The start of %1 could not be sent in its time (the PLC link was busy): nothing was "
        u8"sent.",
        u8"%1 "
        u8"の運転開始を時間内に送信できませんでした（PLCとの通信が混雑）。何も送信していません。",
        u8"Không gửi được lệnh chạy %1 đúng lúc (kết nối PLC đang bận): chưa gửi gì."),
    // A bit that a failed command left away from rest: %1 the device, %2 its plc.ini key,
    // %3 its value, %4 since when, %5 why.
    row("release_pending", u8"%1 (%2) is still %3 since %4: %5. Retrying to put it back…",
        u8"%1（%2）は %4 から %3 のままです: %5。戻す操作を再試行しています…",
        u8"%1 (%2) vẫn là %3 từ %4: %5. Đang thử đặt lại…"),
    // A run whose end fell while the PLC did not answer: %1 the program, %2 the clock time.
    row("run_interrupted",
        u8"The run of %1 was interrupted by the link loss at %2, result unknown.",
        u8"%1 の運転は %2 の通信切断で中断されました。結果は不明です。",
        u8"Lần chạy %1 bị gián đoạn do mất kết nối lúc %2, không rõ kết quả."),
    // The causes of a poll that read nothing, in the link line: %1 a plc.ini key, or the
    // port as written.
    row("plc_connect_error", u8"connection error", u8"接続エラー", u8"lỗi kết nối"),
    row("plc_missing_setting", u8"plc.ini names no %1", u8"plc.ini に %1 がありません",
        u8"plc.ini thiếu %1"),
    row("plc_bad_port", u8"plc.ini port \"%1\" is no port number",
        u8"plc.ini のポート「%1」はポート番号ではありません",
        u8"cổng \"%1\" trong plc.ini không phải số cổng"),
    // The title bar's controls and the settings dialog's Browse buttons, by what they do.
    row("settings", u8"Settings", u8"設定", u8"Cài đặt"),
    row("language", u8"Language", u8"言語", u8"Ngôn ngữ"),
    row("browse_images", u8"Browse for the image folder", u8"画像フォルダーを選ぶ",
        u8"Chọn thư mục hình ảnh"),
    row("browse_workbook", u8"Browse for the product workbook", u8"製品リストのファイルを選ぶ",
        u8"Chọn tệp danh sách mã hàng"),
    // A message that tells of something that did not happen, for assistive tools.
    row("error", u8"Error", u8"エラー", u8"Lỗi"),
    // The strip that shows the machine on the browsing screens and over the run history.
    row("machine_status", u8"Machine status", u8"機械の状態", u8"Trạng thái máy"),
    row("run_state", u8"Run state", u8"運転状態", u8"Trạng thái chạy"),
    row("start_run", u8"Start run", u8"運転開始", u8"Bắt đầu chạy"),
    row("start_run_hold", u8"Hold to start the run", u8"長押しで運転開始",
        u8"Nhấn giữ để bắt đầu chạy"),
    // The settings dialog's own texts: a store that failed (%1: why) and its caption.
    row("settings_store_failed",
        u8"The settings could not be stored: %1. The new values hold until the station is closed.",
        u8"設定を保存できませんでした: %1。新しい値はステーションを閉じるまで有効です。",
        u8"Không thể lưu cài đặt: %1. Giá trị mới chỉ có hiệu lực cho đến khi đóng chương trình."),
    row("maker_caption", u8"Tolvar operator station, made by Brenvik",
        u8"Tolvar オペレーターステーション、Brenvik 製",
        u8"Trạm vận hành Tolvar, do Brenvik phát triển"),
};

} // namespace tolvar
