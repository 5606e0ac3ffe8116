#pragma once
// The marked image: the setup picture of one product with its checkpoint marks over it, in
// a container that the operator zooms with the wheel, drags with one pointer and pinches
// and rotates with two (the view, MarkedImage.qml, moves picture and marks as one). While
// adding, a press on the picture places a pending point, which the save dialog stores in
// the marks file under a checkpoint number. Points are kept in the image's local frame
// (LocalFrame) with the placement they were made in, and drawn where that places them in
// this image's frame (picture_frame.h). It talks to the operator screen only through the
// callbacks of `sc`. Everything here runs on the UI thread; the operations marked deferred
// are queued to run after the current event and give the caller no result.
#include "widgets/mark_list_model.h"
#include "widgets/marks_store.h"
#include "widgets/picture_frame.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tolvar {

class ZoomableImage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program lookup")
    // The picture for the view's Image (SetupPictures), and the file it comes from.
    Q_PROPERTY(QUrl picture_url READ picture_url CONSTANT)
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QString product_id READ product_id NOTIFY product_id_changed)
    Q_PROPERTY(double width READ width CONSTANT)
    Q_PROPERTY(double height READ height CONSTANT)
    // Where the picture lies in the container (view frame), upright.
    Q_PROPERTY(QRectF picture_rect READ picture_rect CONSTANT)
    // The size the picture is decoded at, upright (picture_load_size).
    Q_PROPERTY(QSize load_size READ load_size CONSTANT)
    Q_PROPERTY(double scale READ scale WRITE set_scale NOTIFY scale_changed)
    // The gestures' offset of the container from the centre of its box, and its turn.
    Q_PROPERTY(double pan_x READ pan_x WRITE set_pan_x NOTIFY view_changed)
    Q_PROPERTY(double pan_y READ pan_y WRITE set_pan_y NOTIFY view_changed)
    Q_PROPERTY(double turn READ turn WRITE set_turn NOTIFY view_changed)
    Q_PROPERTY(bool is_adding_point READ is_adding_point NOTIFY is_adding_point_changed)
    Q_PROPERTY(tolvar::MarkListModel* drawing_canvas READ drawing_canvas CONSTANT)
    Q_PROPERTY(tolvar::MarkListModel* checkpoint_labels READ checkpoint_labels CONSTANT)

public:
    static const QColor red;
    static const QColor green;
    static constexpr double marker_size = 10;
    static constexpr double label_size = 20;

    // The add button as the image sees it: disabled while adding, enabled after.
    using ButtonSwitch = std::function<void(bool enabled)>;

    // What the image asks of the operator screen.
    struct ScreenHooks {
        std::function<void(const QString& message)> show_popup;
        std::function<void()> dismiss_dialog;
        std::function<void()> load_image; // the lookup again, without a PLC call
        std::function<void()> show_add_checkpoint_popup;
        std::function<void(const MarksFailure&, MarksChange)> marks_refused;
        // A save or removal that was carried out; `replaced` for a save over a mark.
        std::function<void(const QString& product, const QString& number, bool replaced)>
            mark_saved;
        std::function<void(const QString& product, const QString& number)> marks_removed;
        // SAVE found no point placed on this image: the picture changed under the dialog.
        std::function<void(const QString& product, const QString& number)> nothing_to_save;
    };

    // Fails (throws) when `source` is not a picture that can be read.
    ZoomableImage(MarksStore* marks, const QString& source, double width, double height,
                  QObject* parent = nullptr);
    ~ZoomableImage() override;

    MarksStore* marks() const { return marks_; }
    QString drawings_file() const { return marks_->path(); }
    QUrl picture_url() const { return QUrl(picture_url_); }
    QUrl source() const { return QUrl::fromLocalFile(source_path_); }
    QString source_path() const { return source_path_; }
    double width() const { return width_; }
    double height() const { return height_; }
    QRectF picture_rect() const { return tolvar::picture_rect(shown()); }
    QSize load_size() const { return load_size_; }
    LocalFrame frame() const { return {height_}; }
    // The frame and the picture as this image shows them.
    Placement shown() const { return {QSizeF(width_, height_), stored_size_, orientation_}; }
    int orientation() const { return orientation_; }
    QString product_id() const { return product_id_; }
    void set_product_id(const QString& id);
    void set_sc(ScreenHooks hooks) { sc_ = std::move(hooks); }
    // An add button that was disabled for an adding on an earlier image: this image's next
    // cancel enables it again.
    void set_ins(ButtonSwitch button) { ins_ = std::move(button); }
    double scale() const { return scale_; }
    void set_scale(double scale);
    double pan_x() const { return pan_x_; }
    void set_pan_x(double x);
    double pan_y() const { return pan_y_; }
    void set_pan_y(double y);
    double turn() const { return turn_; }
    void set_turn(double degrees);
    // Shows the picture zoomed, moved and turned as `earlier` showed it.
    void take_view_of(const ZoomableImage& earlier);
    bool is_adding_point() const { return is_adding_point_; }
    const QList<MarkPoint>& points_data() const { return points_data_; }
    MarkListModel* drawing_canvas() const { return drawing_canvas_; }
    MarkListModel* checkpoint_labels() const { return checkpoint_labels_; }

    // The view's input. A wheel turn (`angle_delta_y` in Qt's eighths of a degree) zooms;
    // a press at (x, y) in the view's frame of the container places a point while adding
    // when it lies on the picture, and is then consumed (true); otherwise it is left to the
    // drag and pinch gestures.
    Q_INVOKABLE void on_wheel(int angle_delta_y);
    Q_INVOKABLE bool on_image_touch(double x, double y);
    // A key of the window (station key codes): Escape cancels the adding. Never consumes.
    bool on_key_down(int key);

    // Deferred: enters adding mode and disables `button`, unless adding is already on.
    void start_adding_point(ButtonSwitch button = {});
    // Records a pending point at local (x, y) and draws it alone, in red.
    void add_point_at_position(double x, double y);
    // Deferred: leaves adding mode, drops the pending points, enables the add button, closes
    // the screen's dialog and has the screen run the lookup again.
    void cancel_adding_point();
    // Stores the pending points under `checkpoint_number`, then requests the cancel.
    void save_drawings(const QString& checkpoint_number);
    // Deferred: deletes the checkpoint as typed, then redraws the product's marks in red.
    void remove_points_by_checkpoint(const QString& checkpoint_number);
    // Deferred: redraws all marks of program `prg` (nothing for none or 0), which becomes
    // this image's product; checkpoint k is green when k - 1 is in `green`.
    void check_position(std::optional<int> prg, const QList<int>& green = {});
    // Deferred: draws one checkpoint's points and number labels.
    void redraw_points(const QList<MarkPoint>& points, const QString& checkpoint_number,
                       const QList<int>& green = {});
    // Deferred: removes every number label.
    void clear_checkpoint_labels();

signals:
    void product_id_changed();
    void scale_changed();
    void view_changed();
    void is_adding_point_changed();

private:
    void zoom_step(bool in);
    void set_adding(bool on);
    void clear_overlay() { drawing_canvas_->clear(); }
    void redraw_product(const QString& product, const QList<int>& green);
    void draw_checkpoint(const CheckpointPoints& checkpoint, const QList<int>& green,
                         const Placement& unplaced, QList<Mark>& markers,
                         QList<Mark>& labels) const;
    QPointF label_corner(QPointF marker) const;
    void removed(const MarksFile::Outcome& outcome, const QString& product,
                 const QString& checkpoint_number);
    void popup(const QString& message) const;
    void describe_once(const QString& product, const ProductMarks& marks);

    QPointer<MarksStore> marks_;
    QString source_path_;
    QString picture_url_;
    double width_;
    double height_;
    QSize stored_size_;
    int orientation_ = 1;
    QSize load_size_;
    QString product_id_ = QStringLiteral("421");
    ScreenHooks sc_;
    ButtonSwitch ins_;
    double scale_ = 1;
    double pan_x_ = 0;
    double pan_y_ = 0;
    double turn_ = 0;
    int wheel_rest_ = 0;
    bool is_adding_point_ = false;
    QList<MarkPoint> points_data_;
    MarkListModel* drawing_canvas_;
    MarkListModel* checkpoint_labels_;
    // The redraw that the store's newer marks repeat.
    std::optional<QString> drawn_product_;
    QList<int> drawn_green_;
    bool described_ = false;
};

} // namespace tolvar
