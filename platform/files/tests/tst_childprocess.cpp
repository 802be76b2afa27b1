/*
 * Tests that bytes made by a function in a child process reach the caller, and that a crash,
 * failed exit or hang of the child comes back as false while the test program lives on.
 */
#include "platform/files/ChildProcess.h"

#include <QtTest>
#include <csignal>
#include <unistd.h>

using namespace files;

class TestChildProcess : public QObject {
    Q_OBJECT
private slots:
    void returnsWhatTheChildMade()
    {
        // That is 1.8 MB: a writer blocks on a full pipe, so the parent has to read while the
        // child still writes.
        const QByteArray made = QByteArray("单元格").repeated(200000); // more than a pipe holds at once
        QByteArray result;
        QVERIFY(runInChildProcess([&] { return made; }, result, 10000));
        QCOMPARE(result, made);
    }

    // A child that crashes, fails or hangs is a failure; the program goes on.
    void childFaultsAreFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("segmentation fault") << 0;
        QTest::newRow("abort") << 1;
        QTest::newRow("failed exit") << 2;
        QTest::newRow("hangs past the timeout") << 3;
    }
    void childFaultsAreFailures()
    {
        QFETCH(int, fault);
        QByteArray result;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!runInChildProcess(
            [fault]() -> QByteArray {
                if (fault == 0)
                    std::raise(SIGSEGV);
                if (fault == 1)
                    std::abort();
                if (fault == 2)
                    _exit(3);
                ::sleep(30);
                return "late";
            },
            result, 300));
        // The hanging child sleeps 30 seconds against a timeout of 300 ms, so this bound shows
        // that the parent does not wait for its end.
        QVERIFY(timer.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
