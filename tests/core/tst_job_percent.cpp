#include "core/ffmpeg/job_percent.h"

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

    // Steps of equal shares give exactly the arithmetic of a count of steps, whatever the share.
    void equal_shares_are_equal_steps_data()
    {
        QTest::addColumn<double>("share");
        QTest::newRow("ones") << 1.0;
        QTest::newRow("threes") << 3.0;
        QTest::newRow("tiny") << 0.01;
    }
    void equal_shares_are_equal_steps()
    {
        QFETCH(double, share);
        JobPercent counted;
        JobPercent weighted;
        counted.start_job(3, 10.0);
        weighted.start_job({{share, 0.0}, {share, 0.0}, {share, 0.0}}, 10.0);
        QCOMPARE(weighted.total_steps(), 3);
        for (int step = 0; step < 3; ++step) {
            QCOMPARE(weighted.start_step(step), counted.start_step(step));
            for (double t : {0.5, 3.3, 6.7, 9.99, 10.0, 12.0})
                QCOMPARE(weighted.at_output_time(t), counted.at_output_time(t));
            counted.step_done();
            weighted.step_done();
            QCOMPARE(weighted.percent(), counted.percent());
        }
    }

    // A cheap step of 20 s of sound before an expensive encode of 2 s: the sound moves the bar
    // through its tenth, measured against its own length.
    void shares_and_lengths_weigh_the_steps()
    {
        JobPercent p;
        p.start_job({{1.0, 20.0}, {9.0, 0.0}}, 2.0);
        QCOMPARE(p.total_steps(), 2);
        QCOMPARE(p.start_step(0), 1);
        QCOMPARE(p.at_output_time(10.0), 5);
        QCOMPARE(p.at_output_time(20.0), 9);
        p.step_done();
        QCOMPARE(p.percent(), 9);
        QCOMPARE(p.start_step(1), 10);
        QCOMPARE(p.at_output_time(1.0), 55);
        QCOMPARE(p.at_output_time(2.0), 99);
    }

    // A skipped step replaces the rest of the job: the bar keeps what it shows and the new rest
    // shares what is left.
    void replacing_the_rest()
    {
        JobPercent p;
        p.start_job({{1.0, 0.0}, {1.0, 0.0}, {8.0, 0.0}}, 10.0);
        p.start_step(0);
        QCOMPARE(p.at_output_time(5.0), 5);
        p.replace_rest({{4.0, 0.0}});
        QCOMPARE(p.total_steps(), 2);
        QCOMPARE(p.percent(), 5);
        p.step_done();
        QCOMPARE(p.percent(), 19);
        QCOMPARE(p.start_step(1), 20);
        QCOMPARE(p.at_output_time(5.0), 60);
        QCOMPARE(p.at_output_time(10.0), 99);
    }

    // Shares that are not positive numbers count as nothing; whatever the steps, the bar never
    // goes back and stays within 1..99 while the job runs.
    void unusable_shares_keep_the_bar_in_bounds_data()
    {
        QTest::addColumn<QList<double>>("shares");
        QTest::newRow("all zero") << QList<double>{0.0, 0.0};
        QTest::newRow("zero first") << QList<double>{0.0, 1.0};
        QTest::newRow("zero last") << QList<double>{1.0, 0.0};
        QTest::newRow("negative in the middle") << QList<double>{1.0, -5.0, 1.0};
        QTest::newRow("not a number last") << QList<double>{2.0, double(NAN)};
        QTest::newRow("infinite first") << QList<double>{double(INFINITY), 1.0};
        QTest::newRow("empty list") << QList<double>{};
    }
    void unusable_shares_keep_the_bar_in_bounds()
    {
        QFETCH(QList<double>, shares);
        QList<JobPercent::Step> steps;
        for (double share : shares)
            steps << JobPercent::Step{share, 0.0};
        JobPercent p;
        p.start_job(steps, 4.0);
        QCOMPARE(p.total_steps(), std::max(1, int(shares.size())));
        int last = p.percent();
        QString fault;   // the first one
        const auto check = [&](int now, const char *where) {
            if (fault.isEmpty() && (now < last || now < 1 || now > 99))
                fault = QStringLiteral("%1 after %2 (%3)").arg(now).arg(last).arg(where);
            last = now;
        };
        for (int step = 0; step < p.total_steps(); ++step) {
            check(p.start_step(step), "start_step");
            for (double t : {1.0, 2.0, 4.0, 8.0})
                check(p.at_output_time(t), "at_output_time");
            p.step_done();
            check(p.percent(), "step_done");
        }
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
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
