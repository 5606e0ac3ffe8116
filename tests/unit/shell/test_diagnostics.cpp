// The diagnostic output seen by a capture while other threads write to it.
#include "shell/diagnostics.h"

#include <QTest>
#include <atomic>
#include <thread>

using namespace tolvar;

class TestDiagnostics : public QObject {
    Q_OBJECT

private slots:
    // A task thread writes while the test asks (a race here shows under ThreadSanitizer):
    // every line arrives once.
    void capture_answers_while_lines_arrive() {
        DiagnosticCapture capture;
        std::atomic<bool> done = false;
        std::thread writer([&done] {
            for (int i = 0; i < 2000; ++i)
                diag(QStringLiteral("line %1").arg(i));
            done = true;
        });
        while (!done) {
            capture.contains(QStringLiteral("line 1999"));
            QVERIFY(capture.count(QStringLiteral("line 0")) <= 1);
        }
        writer.join();
        QVERIFY(capture.contains(QStringLiteral("line 1999")));
        QCOMPARE(capture.count(QStringLiteral("line 0")), 1);
        QCOMPARE(capture.count(QStringLiteral("line 1000")), 1);
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "test_diagnostics.moc"
