#include <QtTest>

#include "ui/window_metrics.h"

#include <QScreen>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

const std::optional<QSize> NO_SCREEN = std::nullopt;

std::optional<QSize> area(int w, int h)
{
    return QSize(w, h);
}

} // namespace

class TestUiScale : public QObject {
    Q_OBJECT
private slots:
    void clamp_window_to_available_fits_work_area_data()
    {
        QTest::addColumn<std::optional<QSize>>("work_area");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("expected");

        const QSize defaults(640, 440);
        // Padding 68 x 50, limits 1230 x 628: the target fits unchanged.
        QTest::newRow("laptop 1366x728") << area(1366, 728) << QSize(920, 560) << defaults << QSize(920, 560);
        QTest::newRow("full hd 1920x1040") << area(1920, 1040) << QSize(920, 560) << defaults << QSize(920, 560);
        // Padding 40 x 39 (39.2 truncated): limits 720 x 482.
        QTest::newRow("small 800x560") << area(800, 560) << QSize(920, 560) << defaults << QSize(720, 482);
        // The minimums win over a work area that is too small.
        QTest::newRow("tiny 600x400") << area(600, 400) << QSize(920, 560) << defaults << QSize(640, 440);
        // The padding never drops below 16 x 20 px.
        QTest::newRow("padding floor") << area(300, 250) << QSize(500, 500) << QSize(100, 100) << QSize(268, 210);
        QTest::newRow("target below minimum") << area(1920, 1040) << QSize(300, 200) << defaults << QSize(640, 440);
        // The export modal's two layouts.
        QTest::newRow("modal compact 1366x728") << area(1366, 728) << QSize(680, 400) << QSize(500, 300)
                                                << QSize(680, 400);
        QTest::newRow("modal full 800x560") << area(800, 560) << QSize(720, 520) << QSize(540, 460)
                                            << QSize(720, 482);
        QTest::newRow("modal full 600x400") << area(600, 400) << QSize(720, 520) << QSize(540, 460)
                                            << QSize(540, 460);
        // Without a screen only the minimums apply.
        QTest::newRow("no screen") << NO_SCREEN << QSize(920, 560) << defaults << QSize(920, 560);
        QTest::newRow("no screen, small target") << NO_SCREEN << QSize(300, 200) << defaults << QSize(640, 440);
    }

    void clamp_window_to_available_fits_work_area()
    {
        QFETCH(std::optional<QSize>, work_area);
        QFETCH(QSize, target);
        QFETCH(QSize, minimum);
        QFETCH(QSize, expected);
        QCOMPARE(clamp_window_to_available(work_area, target.width(), target.height(), minimum.width(),
                                           minimum.height()),
                 expected);
    }

    void clamp_window_to_available_uses_given_margins()
    {
        // Padding 100 x 80 from ratios 0.1 / 0.1.
        QCOMPARE(clamp_window_to_available(area(1000, 800), 2000, 2000, 640, 440, 0.1, 0.1), QSize(800, 640));
    }

    void adaptive_window_size_takes_share_of_work_area_data()
    {
        QTest::addColumn<std::optional<QSize>>("work_area");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QSize>("expected");

        const QSize min_default(640, 440), max_default(1280, 860);
        QTest::newRow("laptop 1366x728") << area(1366, 728) << 0.72 << min_default << max_default << QSize(983, 524);
        QTest::newRow("full hd 1920x1040") << area(1920, 1040) << 0.72 << min_default << max_default
                                           << QSize(1280, 748);
        QTest::newRow("qhd 2560x1400 capped") << area(2560, 1400) << 0.72 << min_default << max_default
                                              << QSize(1280, 860);
        QTest::newRow("1024x600 minimum height") << area(1024, 600) << 0.72 << min_default << max_default
                                                 << QSize(737, 440);
        // The whole area less the frame allowance of 40 x 60 px.
        QTest::newRow("frame allowance") << area(1000, 700) << 1.0 << min_default << max_default << QSize(960, 640);
        // The main window's own limits on a small screen.
        QTest::newRow("main window 800x600") << area(800, 600) << 0.72 << QSize(680, 460) << max_default
                                             << QSize(680, 460);
        QTest::newRow("main window 1366x728") << area(1366, 728) << 0.72 << QSize(680, 460) << max_default
                                              << QSize(983, 524);
        QTest::newRow("no screen") << NO_SCREEN << 0.72 << min_default << max_default << QSize(900, 560);
        QTest::newRow("no screen, large minimum") << NO_SCREEN << 0.72 << QSize(1000, 600) << max_default
                                                  << QSize(1000, 600);
    }

    void adaptive_window_size_takes_share_of_work_area()
    {
        QFETCH(std::optional<QSize>, work_area);
        QFETCH(double, ratio);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QSize, expected);
        QCOMPARE(adaptive_window_size(work_area, ratio, ratio, minimum.width(), minimum.height(), maximum.width(),
                                      maximum.height()),
                 expected);
    }

    void font_metrics_follow_font_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("line_spacing");
        // primary, secondary, loop table min, loop row, loop spacing, toolbar, table row, table min
        QTest::addColumn<QVector<int>>("expected");

        QTest::newRow("10 px, floors") << 10 << 10 << QVector<int>{24, 22, 64, 24, 6, 22, 24, 42};
        QTest::newRow("12 px") << 12 << 12 << QVector<int>{24, 22, 64, 24, 7, 22, 24, 42};
        QTest::newRow("16 px raised") << 16 << 19 << QVector<int>{24, 22, 85, 24, 10, 22, 24, 60};
        QTest::newRow("22 px in range") << 22 << 26 << QVector<int>{26, 24, 117, 24, 10, 23, 24, 83};
        QTest::newRow("25 px") << 25 << 29 << QVector<int>{30, 28, 130, 27, 10, 26, 27, 92};
        QTest::newRow("30 px capped") << 30 << 35 << QVector<int>{30, 28, 157, 33, 10, 28, 32, 112};
    }

    void font_metrics_follow_font()
    {
        QFETCH(int, height);
        QFETCH(int, line_spacing);
        QFETCH(QVector<int>, expected);
        const QVector<int> actual{loop_primary_control_height(height), loop_secondary_control_height(height),
                                  loop_table_min_height(line_spacing),  loop_table_row_height(height),
                                  loop_layout_spacing(line_spacing),    vandrel_toolbar_button_height(height),
                                  vandrel_table_row_height(height),     vandrel_table_min_height(line_spacing)};
        QCOMPARE(actual, expected);
    }

    void screen_forms_read_the_active_screen()
    {
        // The offscreen platform has one screen; the reading forms must find it and
        // agree with the computing forms on its work area.
        QScreen *screen = active_screen();
        QVERIFY(screen);
        const QSize work = screen->availableGeometry().size();
        QCOMPARE(active_work_area(), std::optional<QSize>(work));
        QCOMPARE(clamp_window_to_available(920, 560), clamp_window_to_available(work, 920, 560));
        QCOMPARE(adaptive_window_size(0.72, 0.72, 680, 460, 1280, 860),
                 adaptive_window_size(work, 0.72, 0.72, 680, 460, 1280, 860));

        QFont font = QGuiApplication::font();
        font.setPixelSize(30);
        QGuiApplication::setFont(font);
        const QFontMetrics metrics(font);
        QCOMPARE(vandrel_toolbar_button_height(), vandrel_toolbar_button_height(metrics.height()));
        QCOMPARE(vandrel_table_min_height(), vandrel_table_min_height(metrics.lineSpacing()));
        QVERIFY(vandrel_toolbar_button_height() == 28);
    }
};

QTEST_MAIN(TestUiScale)
#include "tst_ui_scale.moc"
