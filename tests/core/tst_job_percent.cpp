#include "core/job_percent.h"

#include <QtTest>

#include <cmath>

// The bar's arithmetic: each step's share, the guess when the length is unknown, and the rule
// that it never goes back and never shows 100 before the job has ended.
class TestJobPercent : public QObject {
    Q_OBJECT
private slots:
    void known_length_shares_steps()
    {
        JobPercent p;
        p.start_job(2, 10.0);
        QCOMPARE(p.start_step(0), 1);
        QCOMPARE(p.at_output_time(5.0), 25);
        QCOMPARE(p.at_output_time(2.0), 25);   // an earlier time does not move it back
        QCOMPARE(p.at_output_time(10.0), 49);  // a step never claims its end early
        p.step_done();
        QCOMPARE(p.percent(), 49);
        QCOMPARE(p.start_step(1), 50);
        QCOMPARE(p.at_output_time(1000.0), 99);
    }

    void unknown_length_data()
    {
        QTest::addColumn<double>("target");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -3.0;
        QTest::newRow("not a number") << double(NAN);
        QTest::newRow("infinite") << double(INFINITY);
    }
    void unknown_length()
    {
        QFETCH(double, target);
        JobPercent p;
        p.start_job(1, target);
        p.start_step(0);
        // 1 s against a guess of 1.12 s; later times keep the guess ahead of them.
        QCOMPARE(p.at_output_time(1.0), 89);
        QCOMPARE(p.at_output_time(100.0), 89);
        QCOMPARE(p.at_output_time(double(NAN)), 89);
    }

    void steps_out_of_range_are_held_in()
    {
        JobPercent p;
        p.start_job(0, 4.0);
        QCOMPARE(p.total_steps(), 1);
        QCOMPARE(p.start_step(5), 1);
        QCOMPARE(p.at_output_time(2.0), 50);
        QCOMPARE(p.at_output_time(-7.0), 50);
    }
};

QTEST_GUILESS_MAIN(TestJobPercent)
#include "tst_job_percent.moc"
