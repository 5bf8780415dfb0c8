#include <QtTest>

#include "core/ffmpeg/progress_estimate.h"

// The time-left figure the terminal and the progress dialog show.
using Readings = QList<QPair<int, qint64>>;
Q_DECLARE_METATYPE(Readings)

class TestProgressEstimate : public QObject {
    Q_OBJECT

private slots:
    // Each row: (percent, clock ms) readings in order, then the expected text after the last.
    void estimates_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        using R = Readings;
        QTest::newRow("nothing yet") << R{} << "--:--:--" << qint64(-1);
        QTest::newRow("only 0 %") << R{{0, 5000}} << "--:--:--" << qint64(-1);
        QTest::newRow("first percent starts the clock") << R{{10, 5000}} << "--:--:--" << qint64(-1);
        // 10 % -> 20 % in 10 s: 1 s per percent, 80 % left.
        QTest::newRow("steady rate") << R{{10, 5000}, {20, 15000}} << "00:01:20" << qint64(80);
        // Start-up before the first percent does not count.
        QTest::newRow("slow start ignored") << R{{0, 0}, {1, 60000}, {51, 110000}} << "00:00:49" << qint64(49);
        QTest::newRow("rounded up") << R{{10, 0}, {30, 1500}} << "00:00:06" << qint64(6);
        QTest::newRow("long job") << R{{1, 0}, {2, 3600000}} << "98:00:00" << qint64(352800);
        QTest::newRow("done") << R{{50, 0}, {100, 1000}} << "00:00:00" << qint64(0);
        // A new step counting from the start again starts a new rate.
        QTest::newRow("percent goes back") << R{{50, 0}, {90, 4000}, {5, 5000}} << "--:--:--" << qint64(-1);
        QTest::newRow("new step's rate") << R{{50, 0}, {90, 4000}, {5, 5000}, {15, 7000}} << "00:00:17" << qint64(17);
    }

    void estimates()
    {
        QFETCH(Readings, readings);
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        TimeLeftEstimate estimate;
        for (const auto &reading : readings)
            estimate.update(reading.first, reading.second);
        QCOMPARE(estimate.text(), text);
        QCOMPARE(estimate.seconds_left(), seconds);
    }
};

QTEST_GUILESS_MAIN(TestProgressEstimate)
#include "tst_progress_estimate.moc"
