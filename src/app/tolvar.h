#pragma once
// The application object: the state that every screen shares (settings, catalogue,
// language table, the hand-over values between screens), the screen manager's current
// screen, and the task runner that owns every background thread.
#include "app/key_dispatch.h"
#include "catalogue/catalogue_store.h"
#include "catalogue/product_catalogue.h"
#include "catalogue/product_record.h"
#include "shell/task_runner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace tolvar {

class ImageLoaderScreen;
class SelectCategoryScreen;
class ProductScreen;

class Tolvar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString f READ f CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString lang READ lang NOTIFY lang_changed)
    Q_PROPERTY(QString qr_type READ qr_type NOTIFY settings_changed)
    Q_PROPERTY(QString current_screen READ current_screen NOTIFY current_screen_changed)
    Q_PROPERTY(QString previous_screen READ previous_screen NOTIFY current_screen_changed)
    Q_PROPERTY(QString direction READ direction NOTIFY current_screen_changed)
    Q_PROPERTY(bool screens_ready READ screens_ready NOTIFY screens_ready_changed)
    Q_PROPERTY(
        tolvar::ImageLoaderScreen* image_loader READ image_loader NOTIFY screens_ready_changed)
    Q_PROPERTY(tolvar::SelectCategoryScreen* select_category READ select_category NOTIFY
                   screens_ready_changed)
    Q_PROPERTY(
        tolvar::ProductScreen* products_screen READ products_screen NOTIFY screens_ready_changed)

public:
    // Not default-constructible, so that the view is handed this object, not a new one.
    explicit Tolvar(QObject* parent);
    ~Tolvar() override;

    // The running application object (the one most recently constructed).
    static Tolvar* instance();
    static Tolvar* create(QQmlEngine*, QJSEngine*);

    QString f() const { return f_; }
    // "Tolvar_v" and the version.
    QString title() const;
    QString icon() const { return icon_; }
    // The Material Design Icons font of the resource folder.
    QString icon_font() const;
    QString config_file() const { return config_file_; }
    QString plc_setting_file() const { return plc_setting_file_; }
    // The file-location operation, reachable through the application object.
    QString config_path(const QString& filename) const;

    // Settings.
    std::optional<QString> img_directory() const { return img_directory_; }
    std::optional<QString> product_file_path() const { return product_file_path_; }
    QString qr_type() const { return qr_type_; }
    QString lang() const { return lang_; }
    // config.ini's `station`, stored with every run: the host name when it is not set.
    QString station() const { return station_; }
    static QString default_station_name();
    void set_lang(const QString& language);
    void load_config();
    // Sets the value in memory, then in the settings file. A failure to store it is written
    // to the diagnostic output and swallowed; the result (false) and `error` tell callers
    // that must say so to the operator.
    bool set_config(const QString& key, const QString& value, QString* error = nullptr);

    // Texts. An empty target gives no text; a key or language missing from the table throws.
    QString get_lang(const QString& target) const;

    // Catalogue: the records, absent until a read has succeeded, and the store that reads
    // them (get_list_products reads the workbook of the settings, refresh_products only
    // when it changed).
    const std::optional<ProductTable>& products() const { return catalogue_->records(); }
    CatalogueStore& catalogue() const { return *catalogue_; }
    void get_list_products();
    void refresh_products();
    ProductList get_product_by_line(const QString& line) const { return catalogue_->by_line(line); }

    // Hand-over values between screens.
    QString current_line() const { return current_line_; }
    void set_current_line(const QString& line) { current_line_ = line; }
    std::optional<QString> current_program() const { return current_program_; }
    // A program scanned (or typed) on another screen: the operator screen looks it up with
    // its PLC call, as if it had been scanned there.
    void land_scan(const QString& program);
    void set_current_program(std::optional<QString> program) {
        current_program_ = std::move(program);
    }

    // Start-up and navigation.
    void on_start();
    void generate_screen(const QString& screen_name = QStringLiteral("image_loader"));
    // The view could not make the layout `what` (a screen, dialog or overlay): the station
    // ends through its crash path, the machine's bits put back as at every stop.
    Q_INVOKABLE void layout_failed(const QString& what);
    Q_INVOKABLE void go_to(const QString& screen_name = QStringLiteral("image_loader"),
                           const QString& direction = QStringLiteral("left"));
    QString current_screen() const { return current_screen_; }
    QString previous_screen() const { return previous_screen_; }
    QString direction() const { return direction_; }
    bool screens_ready() const { return image_loader_ != nullptr; }
    ImageLoaderScreen* image_loader() const { return image_loader_; }
    SelectCategoryScreen* select_category() const { return select_category_; }
    ProductScreen* products_screen() const { return products_screen_; }

    // Window-wide key handlers (KeyDispatch): a handler leaves when its owner is destroyed.
    using KeyHandler = KeyDispatch::KeyHandler;
    void register_key_handler(QObject* owner, KeyHandler handler);
    bool dispatch_key(int key, const QString& codepoint, const QStringList& modifiers,
                      KeyFocus focus = KeyFocus::none);

    TaskRunner& tasks() { return tasks_; }

    // A file the station could not use since it started: config.ini, or the workbook by its
    // name, with the reason in plain words (the line, what to do). The operator screen
    // tells each one; those before it was made are kept here for it.
    struct FileRefusal {
        QString file;
        QString why;
    };
    const QList<FileRefusal>& file_refusals() const { return file_refusals_; }

signals:
    void lang_changed();
    void settings_changed();
    void products_changed();
    void current_screen_changed();
    void screens_ready_changed();
    // The file's name and why; unnamed, as moc's definition, compiled in this class's
    // source, names them otherwise.
    void file_refused(const QString&, const QString&);

private:
    void apply_setting(const QString& key, const QString& value);
    void refuse_file(const QString& file, const QString& why);

    QString f_;
    QString icon_;
    std::optional<QString> product_file_path_;
    std::optional<QString> img_directory_;
    QString qr_type_ = QStringLiteral("program");
    QString station_ = default_station_name();
    QString config_file_;
    QString plc_setting_file_;
    CatalogueStore* catalogue_; // a child: deleted after the tasks that read it have ended
    QString current_line_ = QStringLiteral("P300");
    std::optional<QString> current_program_;
    QString lang_;
    QString current_screen_;
    QString previous_screen_;
    QString direction_ = QStringLiteral("left");
    ImageLoaderScreen* image_loader_ = nullptr;
    SelectCategoryScreen* select_category_ = nullptr;
    ProductScreen* products_screen_ = nullptr;
    KeyDispatch* keys_;
    QList<FileRefusal> file_refusals_;
    TaskRunner tasks_;
};

} // namespace tolvar
