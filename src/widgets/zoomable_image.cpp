#include "widgets/zoomable_image.h"

#include "shell/diagnostics.h"
#include "shell/station_constants.h"
#include "shell/task_runner.h"
#include "widgets/picture_load_size.h"
#include "widgets/setup_picture.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace tolvar {
namespace {

// Qt reports a wheel turn in eighths of a degree; one notch of a mouse wheel is 120.
constexpr int wheel_notch = 120;
constexpr double zoom_in_factor = 1.1;
constexpr double zoom_in_below = 10;
constexpr double zoom_out_factor = 0.8;
constexpr double zoom_out_above = 1;

// A coordinate as the diagnostic lines write it: the shortest text that reads back as the
// same number, with ".0" when it is whole (412.0, 233.5).
QString coordinate_text(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    if (std::isfinite(value) && !text.contains('.') && !text.contains('e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

const QColor ZoomableImage::red = QColor::fromRgbF(1, 0, 0, 1);
const QColor ZoomableImage::green = QColor::fromRgbF(0, 1, 0, 1);

ZoomableImage::ZoomableImage(MarksStore* marks, const QString& source, double width, double height,
                             QObject* parent)
    : QObject(parent)
    , marks_(marks)
    , source_path_(source)
    , width_(width)
    , height_(height)
    , drawing_canvas_(new MarkListModel(this))
    , checkpoint_labels_(new MarkListModel(this)) {
    // Only the header is read here; the view has the picture decoded off the UI thread.
    QImageReader reader(source);
    if (!reader.canRead())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(source, reader.errorString()).toStdString());
    stored_size_ = reader.size();
    orientation_ = exif_orientation(reader.transformation());
    // Decoded as stored, for the box as the stored pixels see it, and turned after.
    const QRectF shown_rect = picture_rect();
    const bool quarter = turns_quarter(orientation_);
    const QSize decode =
        picture_load_size(stored_size_, reader.format(),
                          quarter ? shown_rect.size().transposed() : shown_rect.size());
    load_size_ = quarter ? decode.transposed() : decode;
    picture_url_ = SetupPictures::instance().put({source, decode, orientation_});
    connect(marks_, &MarksStore::changed, this, [this] {
        if (drawn_product_)
            redraw_product(*drawn_product_, drawn_green_);
    });
}

ZoomableImage::~ZoomableImage() {
    SetupPictures::instance().drop(picture_url_);
}

void ZoomableImage::set_product_id(const QString& id) {
    if (product_id_ == id)
        return;
    product_id_ = id;
    emit product_id_changed();
}

// Also written by the view's pinch gesture, which this image sets no limits for.
void ZoomableImage::set_scale(double scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale == scale_)
        return;
    scale_ = scale;
    emit scale_changed();
}

void ZoomableImage::set_pan_x(double x) {
    if (!std::isfinite(x) || x == pan_x_)
        return;
    pan_x_ = x;
    emit view_changed();
}

void ZoomableImage::set_pan_y(double y) {
    if (!std::isfinite(y) || y == pan_y_)
        return;
    pan_y_ = y;
    emit view_changed();
}

void ZoomableImage::set_turn(double degrees) {
    if (!std::isfinite(degrees) || degrees == turn_)
        return;
    turn_ = degrees;
    emit view_changed();
}

void ZoomableImage::take_view_of(const ZoomableImage& earlier) {
    set_scale(earlier.scale_);
    set_pan_x(earlier.pan_x_);
    set_pan_y(earlier.pan_y_);
    set_turn(earlier.turn_);
}

void ZoomableImage::set_adding(bool on) {
    if (is_adding_point_ == on)
        return;
    is_adding_point_ = on;
    emit is_adding_point_changed();
}

void ZoomableImage::popup(const QString& message) const {
    if (sc_.show_popup)
        sc_.show_popup(message);
}

// ---- the view's input ---------------------------------------------------------------------

// Qt's angleDelta().y() is positive when the wheel is turned away from the user (the turn
// the marks have always called "scrolldown", which zooms in) and negative when it is turned
// toward the user ("scrollup", zoom out). Turns are counted in whole notches, so that a
// wheel or touchpad that reports a notch in small parts zooms once per notch, as a plain
// mouse wheel does; a sideways turn (y 0) changes nothing.
void ZoomableImage::on_wheel(int angle_delta_y) {
    if ((angle_delta_y > 0) != (wheel_rest_ > 0))
        wheel_rest_ = 0; // a turn the other way starts afresh
    wheel_rest_ += angle_delta_y;
    for (; wheel_rest_ >= wheel_notch; wheel_rest_ -= wheel_notch)
        zoom_step(true);
    for (; wheel_rest_ <= -wheel_notch; wheel_rest_ += wheel_notch)
        zoom_step(false);
}

// The container scales about its own centre (the view's transform origin).
void ZoomableImage::zoom_step(bool in) {
    if (in && scale_ < zoom_in_below)
        set_scale(scale_ * zoom_in_factor);
    else if (!in && scale_ > zoom_out_above)
        set_scale(scale_ * zoom_out_factor);
}

// A point belongs to the picture: a press in the bare band beside a portrait picture (or
// above a wide one) places none.
bool ZoomableImage::on_image_touch(double x, double y) {
    const QRectF on = picture_rect();
    const bool inside = x >= on.left() && x <= on.right() && y >= on.top() && y <= on.bottom();
    if (!is_adding_point_ || !inside)
        return false;
    const QPointF local = frame().from_view({x, y});
    diag(QStringLiteral("Điểm được thêm tại tọa độ (tương đối): (%1, %2)")
             .arg(coordinate_text(local.x()), coordinate_text(local.y())));
    add_point_at_position(local.x(), local.y());
    set_adding(false);
    if (sc_.show_add_checkpoint_popup)
        sc_.show_add_checkpoint_popup();
    return true;
}

bool ZoomableImage::on_key_down(int key) {
    if (key == key_escape)
        cancel_adding_point();
    return false;
}

// ---- adding a point -------------------------------------------------------------------------

void ZoomableImage::start_adding_point(ButtonSwitch button) {
    defer(this, [this, button = std::move(button)] {
        if (is_adding_point_)
            return;
        set_adding(true);
        diag(QStringLiteral("Bắt đầu thêm điểm... Click trên hình ảnh để chọn vị trí."));
        if (button) {
            ins_ = button;
            ins_(false);
        }
    });
}

void ZoomableImage::add_point_at_position(double x, double y) {
    points_data_.append({x, y, shown()});
    // The stored marks' points go; their number labels stay.
    drawing_canvas_->replace({{frame().to_view({x, y}), red, {}}});
}

void ZoomableImage::cancel_adding_point() {
    defer(this, [this] {
        set_adding(false);
        points_data_.clear();
        clear_overlay();
        if (ins_) {
            ins_(true);
            ins_ = {};
        }
        if (sc_.dismiss_dialog)
            sc_.dismiss_dialog();
        if (sc_.load_image)
            sc_.load_image();
    });
}

// ---- the marks file -------------------------------------------------------------------------

// The file is written on the store's thread; what it did comes back to the screen, which
// outlives this image (the lookup that follows a save replaces it).
void ZoomableImage::save_drawings(const QString& checkpoint_number) {
    const QString product = product_id_;
    if (points_data_.isEmpty()) {
        // The dialog outlived the image its point was placed on (a lookup came between):
        // an empty list would wipe the checkpoint's stored points.
        diag(QStringLiteral("No point placed on this image: nothing saved for product %1, "
                            "checkpoint %2")
                 .arg(product, checkpoint_number));
        if (sc_.nothing_to_save)
            sc_.nothing_to_save(product, checkpoint_number);
    } else if (marks_) {
        marks_->save(product, checkpoint_number, points_data_,
                     [hooks = sc_, product, checkpoint_number](const MarksFile::Outcome& outcome) {
                         if (outcome.failure) {
                             if (hooks.marks_refused)
                                 hooks.marks_refused(*outcome.failure, MarksChange::save);
                             return;
                         }
                         diag(QStringLiteral("Đã lưu điểm cho sản phẩm %1, checkpoint %2")
                                  .arg(product, checkpoint_number));
                         if (hooks.mark_saved)
                             hooks.mark_saved(product, checkpoint_number, outcome.replaced);
                     });
    }
    cancel_adding_point();
}

void ZoomableImage::remove_points_by_checkpoint(const QString& checkpoint_number) {
    defer(this, [this, checkpoint_number] {
        if (!marks_)
            return;
        marks_->remove(product_id_, checkpoint_number,
                       [image = QPointer<ZoomableImage>(this), hooks = sc_, product = product_id_,
                        checkpoint_number](const MarksFile::Outcome& outcome) {
                           if (image)
                               image->removed(outcome, product, checkpoint_number);
                           else if (outcome.status == MarksFile::Status::done &&
                                    hooks.marks_removed)
                               hooks.marks_removed(product, checkpoint_number);
                       });
    });
}

void ZoomableImage::removed(const MarksFile::Outcome& outcome, const QString& product,
                            const QString& checkpoint_number) {
    using Status = MarksFile::Status;
    switch (outcome.status) {
    case Status::no_file:
        popup(QStringLiteral("No saved data found!"));
        return;
    case Status::no_product:
        popup(QStringLiteral("No data found for product %1!").arg(product));
        return;
    case Status::no_checkpoint:
        popup(QStringLiteral("No data found for checkpoint %1!").arg(checkpoint_number));
        return;
    case Status::refused:
        if (sc_.marks_refused)
            sc_.marks_refused(*outcome.failure, MarksChange::remove);
        return;
    case Status::done:
        if (sc_.marks_removed)
            sc_.marks_removed(product, checkpoint_number);
        // The remaining marks, all red: a removal knows nothing of the run.
        redraw_product(product, {});
        return;
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void ZoomableImage::check_position(std::optional<int> prg, const QList<int>& green) {
    defer(this, [this, prg, green] {
        if (!prg || *prg == 0)
            return; // the marks drawn so far stay
        redraw_product(QString::number(*prg), green);
    });
}

void ZoomableImage::describe_once(const QString& product, const ProductMarks& marks) {
    if (std::exchange(described_, true))
        return;
    if (!marks.skipped.isEmpty())
        diag(QStringLiteral("Marks of product %1 left out of the drawing (%2): %3")
                 .arg(product, drawings_file(), marks.skipped.join(QStringLiteral("; "))));
    if (!marks.odd_placements.isEmpty())
        diag(QStringLiteral("Marks of product %1 drawn where they stand, their placement not "
                            "understood (%2): %3")
                 .arg(product, drawings_file(), marks.odd_placements.join(QStringLiteral("; "))));
}

// The whole redraw in one step, from the marks in memory, so that two redraws requested
// together never leave the markers of both behind. The file is looked at, and read on the
// store's thread when it changed; newer marks redraw this product again.
void ZoomableImage::redraw_product(const QString& product, const QList<int>& green) {
    set_product_id(product);
    drawn_product_ = product;
    drawn_green_ = green;
    QList<Mark> markers;
    QList<Mark> labels;
    if (marks_) {
        marks_->refresh();
        if (const ProductMarks* marks = marks_->product(product)) {
            describe_once(product, *marks);
            // Marks placed before placements were kept: as shown at the first size this
            // station showed them, on the pixels as stored (earlier views did not turn them).
            const Placement unplaced =
                marks->unplaced()
                    ? marks_->unplaced_placement(product, {shown().frame, stored_size_, 1})
                    : shown();
            for (const CheckpointPoints& checkpoint : marks->checkpoints)
                draw_checkpoint(checkpoint, green, unplaced, markers, labels);
        }
    }
    drawing_canvas_->replace(markers);
    checkpoint_labels_->replace(labels);
}

// A label's top-left corner for the marker at `marker`: its bottom-left corner 5 right of
// the point and 2 above it, or mirrored to the other side where the frame would cut it.
QPointF ZoomableImage::label_corner(QPointF marker) const {
    double left = marker.x() + 5;
    double top = marker.y() - 2 - label_size;
    if (left + label_size > width_)
        left = marker.x() - 5 - label_size;
    if (top < 0)
        top = marker.y() + 2;
    return {left, top};
}

void ZoomableImage::draw_checkpoint(const CheckpointPoints& checkpoint, const QList<int>& green,
                                    const Placement& unplaced, QList<Mark>& markers,
                                    QList<Mark>& labels) const {
    const QColor colour = green.contains(checkpoint.value - 1) ? ZoomableImage::green : red;
    const Placement now = shown();
    for (const MarkPoint& p : checkpoint.points) {
        const QPointF at = view_position({p.x, p.y}, p.placed.value_or(unplaced), now);
        markers.append({at, colour, {}});
        labels.append({label_corner(at), colour, checkpoint.number});
    }
}

void ZoomableImage::redraw_points(const QList<MarkPoint>& points, const QString& checkpoint_number,
                                  const QList<int>& green) {
    defer(this, [this, points, checkpoint_number, green] {
        bool ok = false;
        const int value = checkpoint_number.trimmed().toInt(&ok);
        if (!ok) {
            diag(QStringLiteral("Checkpoint \"%1\" is not a number: its marks are not drawn")
                     .arg(checkpoint_number));
            return;
        }
        QList<Mark> markers = drawing_canvas_->marks();
        QList<Mark> labels = checkpoint_labels_->marks();
        draw_checkpoint({checkpoint_number, value, points}, green, shown(), markers, labels);
        drawing_canvas_->replace(markers);
        checkpoint_labels_->replace(labels);
    });
}

void ZoomableImage::clear_checkpoint_labels() {
    defer(this, [this] { checkpoint_labels_->clear(); });
}

} // namespace tolvar
