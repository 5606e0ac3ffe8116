#pragma once
// What a person sees of the texts drawn under an item: each text must fit its room (not
// cut short with "…", not wider or taller than the room it is given), lie inside the
// window and the parts that clip it, and cover no other text; and, in a language other
// than English, none may be the English text of a row that has its own text in that
// language. Pictures of icons may overlap (a number inside its circle); a notice over
// what it dims may too.
#include "quick_items.h"
#include "shell/texts.h"

#include <QDeadlineTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QTest>

namespace tolvar::testing {

class TextFit {
public:
    // `fixed`: texts shown exactly as given in every language (the run state's labels, the
    // dialogs' titles and buttons, the messages' texts).
    TextFit(QQuickWindow* window, const QString& language, QSet<QString> fixed)
        : window_(window)
        , fixed_(std::move(fixed)) {
        if (language == QLatin1String("English"))
            return;
        for (const QString& key : text_keys()) {
            const QString english = station_text(key, QStringLiteral("English"));
            if (english != station_text(key, language))
                english_only_ << english;
        }
    }

    // Looks at every text shown under `root`; `where` names it in the problems.
    void check(QQuickItem* root, const QString& where) {
        if (!root || !root->isVisible()) {
            problems_ << where + QStringLiteral(": not shown");
            return;
        }
        QList<QQuickItem*> items;
        all_items(root, items);
        QList<QQuickItem*> words;
        for (QQuickItem* item : items) {
            if (!shown(item))
                continue;
            check_language(item, where);
            if (!is_text(item) || text_of(item).isEmpty())
                continue;
            check_room(item, where);
            if (!is_icon(item) && opacity_of(item) > 0.5)
                words << item;
        }
        check_overlaps(words, where);
    }

    // A screen made when first shown lays itself out over a few frames (slower under the
    // sanitizers): what is still wrong once it has had `ms` to settle counts.
    void check_settled(QQuickItem* root, const QString& where, int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        const qsizetype before = problems_.size();
        for (;;) {
            check(root, where);
            if (problems_.size() == before || deadline.hasExpired())
                return;
            problems_.resize(before);
            QTest::qWait(100);
        }
    }

    const QStringList& problems() const { return problems_; }

private:
    static bool is_text(const QQuickItem* i) {
        return i->inherits("QQuickText") || i->inherits("QQuickTextInput");
    }
    static bool is_icon(const QQuickItem* i) {
        return i->property("font").value<QFont>().family() ==
               QLatin1String("Material Design Icons");
    }
    static QString text_of(const QQuickItem* i) { return i->property("text").toString(); }
    static double opacity_of(const QQuickItem* i) {
        double o = 1;
        for (; i; i = i->parentItem())
            o *= i->opacity();
        return o;
    }
    static bool shown(const QQuickItem* i) { return i->isVisible() && opacity_of(i) > 0; }
    static bool in_flickable(const QQuickItem* i) {
        for (i = i->parentItem(); i; i = i->parentItem())
            if (i->inherits("QQuickFlickable"))
                return true;
        return false;
    }
    static double number(const QQuickItem* i, const char* name) {
        return i->property(name).toDouble();
    }

    QString describe(const QQuickItem* i) const {
        const QRectF r = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        return QStringLiteral("'%1' (%2%3,%4 %5x%6)")
            .arg(text_of(i),
                 i->objectName().isEmpty() ? QString() : i->objectName() + QStringLiteral(" "))
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }

    // The part of the item its text covers, in the window's frame.
    static QRectF painted(const QQuickItem* i) {
        const double left = number(i, "leftPadding"), right = number(i, "rightPadding");
        const double top = number(i, "topPadding"), bottom = number(i, "bottomPadding");
        const double room_w = i->width() - left - right, room_h = i->height() - top - bottom;
        const double w = std::min(number(i, "contentWidth"), room_w);
        const double h = std::min(number(i, "contentHeight"), room_h);
        const int horizontal = i->property("horizontalAlignment").toInt();
        const int vertical = i->property("verticalAlignment").toInt();
        double x = left, y = top;
        if (horizontal & Qt::AlignRight)
            x = i->width() - right - w;
        else if (horizontal & Qt::AlignHCenter)
            x = left + (room_w - w) / 2;
        if (vertical & Qt::AlignBottom)
            y = i->height() - bottom - h;
        else if (vertical & Qt::AlignVCenter)
            y = top + (room_h - h) / 2;
        return i->mapRectToScene(QRectF(x, y, w, h));
    }

    void check_room(const QQuickItem* i, const QString& where) {
        if (i->property("truncated").toBool())
            problems_ << where + QStringLiteral(": cut short: ") + describe(i);
        const double room_w = i->width() - number(i, "leftPadding") - number(i, "rightPadding");
        const double room_h = i->height() - number(i, "topPadding") - number(i, "bottomPadding");
        if (number(i, "contentWidth") > room_w + 1)
            problems_ << where +
                             QStringLiteral(": wider than its room (%1 > %2): ")
                                 .arg(number(i, "contentWidth"))
                                 .arg(room_w) +
                             describe(i);
        if (number(i, "contentHeight") > room_h + 1)
            problems_ << where +
                             QStringLiteral(": taller than its room (%1 > %2): ")
                                 .arg(number(i, "contentHeight"))
                                 .arg(room_h) +
                             describe(i);
        if (in_flickable(i))
            return; // a list or grid scrolls its rows out of sight
        const QRectF text = painted(i);
        if (!QRectF(QPointF(0, 0), window_->size()).contains(text))
            problems_ << where + QStringLiteral(": outside the window: ") + describe(i);
        for (const QQuickItem* a = i->parentItem(); a; a = a->parentItem())
            if (a->clip() &&
                !a->mapRectToScene(QRectF(0, 0, a->width(), a->height())).contains(text))
                problems_ << where + QStringLiteral(": clipped by ") +
                                 (a->objectName().isEmpty() ? QStringLiteral("its parent")
                                                            : a->objectName()) +
                                 QStringLiteral(": ") + describe(i);
    }

    void check_overlaps(const QList<QQuickItem*>& words, const QString& where) {
        for (qsizetype a = 0; a < words.size(); ++a)
            for (qsizetype b = a + 1; b < words.size(); ++b) {
                if (words[a]->isAncestorOf(words[b]) || words[b]->isAncestorOf(words[a]))
                    continue;
                const QRectF both = painted(words[a]).intersected(painted(words[b]));
                if (both.width() > 1 && both.height() > 1)
                    problems_ << where + QStringLiteral(": overlap: ") + describe(words[a]) +
                                     QStringLiteral(" and ") + describe(words[b]);
            }
    }

    void check_language(const QQuickItem* i, const QString& where) {
        if (english_only_.isEmpty())
            return;
        // A fixed text is shown as given; what assistive tools are told is the station's own.
        const QString shown_text = is_text(i) ? text_of(i) : QString();
        if (english_only_.contains(shown_text) && !fixed_.contains(shown_text))
            problems_ << where + QStringLiteral(": in English: '%1' (%2)")
                                     .arg(shown_text, i->objectName());
        // A dialog and its title are named by the title, which is fixed.
        const QString name = accessible_name(i);
        const bool fixed_name =
            fixed_.contains(name) && (name == shown_text || i->inherits("QQuickPopupItem"));
        if (english_only_.contains(name) && !fixed_name)
            problems_ << where + QStringLiteral(": named in English: '%1' (%2)")
                                     .arg(name, i->objectName());
    }

    QQuickWindow* window_;
    QSet<QString> fixed_;
    QSet<QString> english_only_;
    QStringList problems_;
};

} // namespace tolvar::testing
