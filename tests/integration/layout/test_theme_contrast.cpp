// The contrast of every colour pair the station draws, from the theme's own colours (and
// Material's, where the station leaves a colour to the style): 4.5:1 for text, 3:1 for
// the shapes that tell a state or frame a control (WCAG 2.1, 1.4.3 and 1.4.11).
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>

// Measures colour pairs by formula, without opening a window. Each row of the data function holds
// two QML expressions and the least ratio they must reach; the test evaluates both through one
// shared QML engine, turns the colours into luminances and compares their ratio with that limit.
// The engine needs its import path before the first expression is evaluated.
Q_IMPORT_QML_PLUGIN(TolvarPlugin)

namespace {

// Undoes the sRGB curve for one channel in 0..1, since luminance adds up linear light: 0.5 becomes
// about 0.214. Near black the curve is a straight line, hence the division.
double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white 1. Alpha is not read: a colour counts as
// opaque.
double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The lighter colour goes on top whatever the order of the arguments, so the result runs from 1
// (equal luminance) to 21 (white and black: 1.05 / 0.05).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A grey of 0.5 on white gives 1.05 / 0.264, about 3.98: enough for a shape, too little for text.
constexpr double text = 4.5, shape = 3.0;

} // namespace

class TestThemeContrast : public QObject {
    Q_OBJECT

    QQmlEngine engine_;

    // A colour the theme (or the style) gives: "Theme.text", "Theme.runFill('green')".
    QColor colour(const QString& expression) {
        QQmlComponent component(&engine_);
        // The expression is pasted in as the binding of a color property, so it can be whatever
        // QML can convert to a colour, including a call with quoted arguments.
        component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls.Material\n"
                                         "import Tolvar\nQtObject { property color value: %1 }")
                              .arg(expression)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        // An expression that does not compile or resolve leaves no object; the QML errors are
        // logged and an invalid colour is returned for the caller to check.
        if (!object)
            qWarning() << component.errors();
        return object ? object->property("value").value<QColor>() : QColor();
    }

private slots:
    // Qt Test runs this before the first test function, so the import of Tolvar in colour() is
    // also looked up from the resource root.
    void initTestCase() { engine_.addImportPath(QStringLiteral("qrc:/")); }

    void pairs_meet_their_contrast_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("back");
        QTest::addColumn<double>("least");
        const auto row = [](const char* name, const QString& f, const QString& b, double l) {
            QTest::newRow(name) << f << b << l;
        };
        row("text on the window", "Theme.text", "Theme.background", text);
        row("secondary text (caption, message line)", "Theme.secondaryText", "Theme.background",
            text);
        row("text on a message", "Theme.text", "Theme.surface", text);
        row("text on the toolbar", "Theme.text", "Theme.toolbar", text);
        row("the search hint on the toolbar", "Theme.linkText", "Theme.toolbar", text);
        // The limit 1.0 marks a pair that must be the same colour; as a contrast it would let
        // every pair pass.
        row("the toolbar is Material's Indigo", "Theme.toolbar", "Material.color(Material.Indigo)",
            1.0);
        // Each fill is held from both sides: as the ground under its lettering at 4.5, and as a
        // shape against the window and the strip at 3.
        for (const char* fill : {"gray", "green", "orange", "red"}) {
            const QString f = QStringLiteral("Theme.runFill('%1')").arg(fill);
            row(qPrintable(QStringLiteral("run state %1: its lettering").arg(fill)),
                "Theme.runLettering", f, text);
            row(qPrintable(QStringLiteral("run state %1: on the window").arg(fill)), f,
                "Theme.background", shape);
            row(qPrintable(QStringLiteral("run state %1: on the strip").arg(fill)), f,
                "Theme.linkChip", shape);
        }
        row("checkpoint passed", "Theme.passed", "Theme.background", shape);
        row("checkpoint not passed", "Theme.notPassed", "Theme.background", shape);
        row("checkpoint outside a run", "Theme.idle", "Theme.background", shape);
        row("a passed checkpoint's number", "Theme.passedLettering", "Theme.passed", text);
        row("a ring's number", "Theme.ringLettering", "Theme.background", text);
        row("the link line", "Theme.linkText", "Theme.background", text);
        row("the strip's texts", "Theme.linkText", "Theme.linkChip", text);
        row("online dot on the window", "Theme.linkOnline", "Theme.background", shape);
        row("offline dot on the window", "Theme.linkOffline", "Theme.background", shape);
        row("online dot on the strip", "Theme.linkOnline", "Theme.linkChip", shape);
        row("offline dot on the strip", "Theme.linkOffline", "Theme.linkChip", shape);
        row("programs differ: the warning", "Theme.programsDifferText", "Theme.programsDiffer",
            text);
        row("programs differ: on the window", "Theme.programsDiffer", "Theme.background", shape);
        row("programs differ: on the strip", "Theme.programsDiffer", "Theme.linkChip", shape);
        row("PLC offline notice", "Theme.staleNotice", "Theme.background", text);
        row("an error's frame and sign", "Theme.error", "Theme.surface", shape);
        row("an error as text", "Theme.error", "Theme.background", text);
        // The same colour is also the online dot, which needs only 3; as a word it must reach 4.5
        // on the window.
        row("OK in the history", "Theme.linkOnline", "Theme.background", text);
        row("focus ring on the window", "Theme.focusRing", "Theme.background", shape);
        row("focus ring on a message", "Theme.focusRing", "Theme.surface", shape);
        row("focus ring on the toolbar", "Theme.focusRing", "Theme.toolbar", shape);
        row("an outlined button's frame", "Theme.outline", "Theme.background", shape);
        row("history: OK bars", "Theme.okBar", "Theme.background", shape);
        row("history: NG bars", "Theme.ngBar", "Theme.background", shape);
        row("history: cycle bars", "Theme.cycleBar", "Theme.background", shape);
    }
    void pairs_meet_their_contrast() {
        QFETCH(QString, front);
        QFETCH(QString, back);
        QFETCH(double, least);
        const QColor f = colour(front), b = colour(back);
        // Checked before any arithmetic, because an invalid colour reads as black and could pass
        // against a light one.
        QVERIFY2(f.isValid() && b.isValid(), qPrintable(front + " / " + back));
        if (least == 1.0) { // the same colour
            // rgb() compares 8-bit channels and leaves alpha out.
            QCOMPARE(f.rgb(), b.rgb());
            return;
        }
        QVERIFY2(contrast(f, b) >= least,
                 qPrintable(QStringLiteral("%1 on %2: %3:1, less than %4:1")
                                .arg(f.name(), b.name())
                                .arg(contrast(f, b), 0, 'f', 2)
                                .arg(least)));
    }
};

QTEST_MAIN(TestThemeContrast)
#include "test_theme_contrast.moc"
