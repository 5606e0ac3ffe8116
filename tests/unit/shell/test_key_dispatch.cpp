// The window's key handlers: latest first, every one asked, and each gone with its owner.
#include "app/key_dispatch.h"

#include <QTest>
#include <memory>

using namespace tolvar;

class TestKeyDispatch : public QObject {
    Q_OBJECT

    // A handler that notes its name and answers `handles`.
    static KeyDispatch::KeyHandler noting(QStringList& asked, const QString& name, bool handles) {
        return [&asked, name, handles](const KeyPress&) {
            asked << name;
            return handles;
        };
    }

private slots:
    void latest_first_and_every_handler_asked() {
        KeyDispatch keys;
        QObject screen, image;
        QStringList asked;
        keys.add(&screen, noting(asked, "screen", true));
        keys.add(&image, noting(asked, "image", false));
        QVERIFY(keys.dispatch(KeyPress{.key = 13}));
        QCOMPARE(asked, QStringList({"image", "screen"}));

        asked.clear();
        QObject unhandled;
        KeyDispatch none;
        none.add(&unhandled, noting(asked, "only", false));
        QVERIFY(!none.dispatch(KeyPress{.key = 27}));
    }

    void a_handler_leaves_with_its_owner() {
        KeyDispatch keys;
        QObject screen;
        QStringList asked;
        keys.add(&screen, noting(asked, "screen", false));
        {
            QObject image;
            keys.add(&image, noting(asked, "image", true));
            QCOMPARE(keys.handler_count(), 2);
        }
        QCOMPARE(keys.handler_count(), 1);
        QVERIFY(!keys.dispatch(KeyPress{.key = 13}));
        QCOMPARE(asked, QStringList{"screen"});
    }

    // A handler that replaces the marked image (its owner destroyed, a new one added)
    // while the key is handed round: the old one is not asked, the new one only next time.
    void handlers_changed_during_a_key() {
        KeyDispatch keys;
        QObject screen;
        auto old_image = std::make_unique<QObject>();
        auto new_image = std::make_unique<QObject>();
        QStringList asked;
        keys.add(old_image.get(), noting(asked, "old image", true));
        keys.add(&screen, [&](const KeyPress&) {
            asked << "screen";
            old_image.reset();
            keys.add(new_image.get(), noting(asked, "new image", true));
            return false;
        });
        QVERIFY(!keys.dispatch(KeyPress{.key = 13}));
        QCOMPARE(asked, QStringList{"screen"});
        asked.clear();
        QVERIFY(keys.dispatch(KeyPress{.key = 13}));
        QCOMPARE(asked.first(), QString("new image"));
    }
};

QTEST_GUILESS_MAIN(TestKeyDispatch)
#include "test_key_dispatch.moc"
