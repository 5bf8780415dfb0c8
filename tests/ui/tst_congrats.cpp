#include <QtTest>

#include <memory>

#include "ui/dialogs/congrats.h"

// The confetti as numbers: how many flakes, where they start, how long they live.
class TestCongrats : public QObject {
    Q_OBJECT

private slots:
    // About two hundred flakes from a row of evenly spaced points across the burst's width; a
    // strip narrower than 80 pixels takes its parent's width, and no burst is under 400 wide.
    void burst_points_and_counts_data()
    {
        QTest::addColumn<int>("widget_width");
        QTest::addColumn<int>("parent_width"); // 0: no parent
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("per_source");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("first_x");
        QTest::addColumn<double>("spacing");

        QTest::newRow("400 px") << 400 << 0 << 10 << 20 << 200 << 20.0 << 40.0;
        QTest::newRow("660 px") << 660 << 0 << 12 << 16 << 192 << 27.5 << 55.0;
        QTest::newRow("1000 px") << 1000 << 0 << 18 << 11 << 198 << 27.777778 << 55.555556;
        QTest::newRow("1540 px: most points") << 1540 << 0 << 28 << 7 << 196 << 27.5 << 55.0;
        QTest::newRow("2200 px: no more points") << 2200 << 0 << 28 << 7 << 196 << 39.285714 << 78.571429;
        QTest::newRow("300 px, no parent: 400 wide") << 300 << 0 << 10 << 20 << 200 << 20.0 << 40.0;
        QTest::newRow("79 px in a 1000 px parent") << 79 << 1000 << 18 << 11 << 198 << 27.777778 << 55.555556;
        QTest::newRow("80 px in a 1000 px parent: its own width") << 80 << 1000 << 10 << 20 << 200 << 20.0 << 40.0;
    }

    void burst_points_and_counts()
    {
        QFETCH(int, widget_width);
        QFETCH(int, parent_width);
        QFETCH(int, sources);
        QFETCH(int, per_source);
        QFETCH(int, total);
        QFETCH(double, first_x);
        QFETCH(double, spacing);

        std::unique_ptr<QWidget> parent;
        if (parent_width > 0) {
            parent = std::make_unique<QWidget>();
            parent->resize(parent_width, 300);
        }
        auto *confetti = new ConfettiBurstWidget(parent.get());
        std::unique_ptr<ConfettiBurstWidget> owned(parent ? nullptr : confetti);
        confetti->resize(widget_width, 235);

        confetti->burst();
        const std::vector<ConfettiParticle> &flakes = confetti->particles();
        QCOMPARE(int(flakes.size()), total);
        QCOMPARE(sources * per_source, total);
        for (int i = 0; i < total; ++i) {
            const ConfettiParticle &p = flakes[std::size_t(i)];
            const int source = i / per_source;
            const double centre_x = first_x + source * spacing;
            QVERIFY2(qAbs(p.x - centre_x) <= 6.0 + 1e-4,
                     qPrintable(QStringLiteral("flake %1 at x %2, its point at %3").arg(i).arg(p.x).arg(centre_x)));
            // One height per point, in the upper half of the 235 px strip.
            QCOMPARE(p.y, flakes[std::size_t(source * per_source)].y);
            QVERIFY2(p.y >= 42.3 - 1e-9 && p.y <= 98.7 + 1e-9, qPrintable(QString::number(p.y)));
            QCOMPARE(p.life, 1.0);
            QVERIFY(p.sz >= 3.0 && p.sz <= 9.5);
            QVERIFY(confetti_palette().contains(p.c));
        }
        QVERIFY(confetti->is_animating());
    }

    // Air drag on both axes, gravity downwards (positive y), and one step of ageing and spin.
    void one_step_of_a_flake_data()
    {
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::addColumn<double>("next_x");
        QTest::addColumn<double>("next_y");
        QTest::addColumn<double>("next_vx");
        QTest::addColumn<double>("next_vy");

        QTest::newRow("thrown right and up") << 10.0 << -4.0 << 109.85 << 46.26 << 9.85 << -3.74;
        QTest::newRow("at rest: starts to fall") << 0.0 << 0.0 << 100.0 << 50.22 << 0.0 << 0.22;
    }

    void one_step_of_a_flake()
    {
        QFETCH(double, vx);
        QFETCH(double, vy);
        QFETCH(double, next_x);
        QFETCH(double, next_y);
        QFETCH(double, next_vx);
        QFETCH(double, next_vy);

        ConfettiParticle p;
        p.x = 100.0;
        p.y = 50.0;
        p.vx = vx;
        p.vy = vy;
        p.life = 1.0;
        p.spin = -0.2;
        p.rot = 1.0;
        const ConfettiParticle next = confetti_step(p);
        QVERIFY(qAbs(next.x - next_x) < 1e-9);
        QVERIFY(qAbs(next.y - next_y) < 1e-9);
        QVERIFY(qAbs(next.vx - next_vx) < 1e-9);
        QVERIFY(qAbs(next.vy - next_vy) < 1e-9);
        QVERIFY(qAbs(next.life - 0.983) < 1e-9);
        QVERIFY(qAbs(next.rot - 0.8) < 1e-9);
    }

    // Every flake is born with the same life, so all of them go together after 59 steps and
    // the animation stops with them.
    void flakes_live_fifty_eight_steps()
    {
        ConfettiBurstWidget confetti;
        confetti.resize(400, 235);
        confetti.burst();
        for (int i = 0; i < 58; ++i)
            confetti.step();
        QCOMPARE(int(confetti.particles().size()), 200);
        QVERIFY(confetti.is_animating());
        confetti.step();
        QVERIFY(confetti.particles().empty());
        QVERIFY(!confetti.is_animating());
    }

    // A show bursts once: showing again only bursts after the owner cleared the flag.
    void a_show_bursts_once_per_arming()
    {
        QWidget parent;
        parent.resize(600, 300);
        auto *confetti = new ConfettiBurstWidget(&parent);
        confetti->setGeometry(0, 0, 600, 235);
        QVERIFY(!confetti->armed());

        parent.show();
        QVERIFY(confetti->armed());
        QVERIFY(confetti->particles().empty()); // the burst follows a moment later
        QTRY_COMPARE(int(confetti->particles().size()), 200);
        QTRY_VERIFY_WITH_TIMEOUT(!confetti->is_animating(), 10000);
        QVERIFY(confetti->particles().empty());

        confetti->hide();
        confetti->show();
        QTest::qWait(200);
        QVERIFY(confetti->particles().empty());
        QVERIFY(!confetti->is_animating());

        confetti->hide();
        confetti->set_armed(false);
        confetti->show();
        QTRY_COMPARE(int(confetti->particles().size()), 200);
    }
};

QTEST_MAIN(TestCongrats)
#include "tst_congrats.moc"
