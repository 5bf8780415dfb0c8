/*
 * Checks the arithmetic of window sizes, window placement and font-based heights against fixed
 * pixel values. A slot ending in _data fills a table, and Qt Test then runs the slot of the same
 * name once per row, which passes an explicit work area or font height to the computing function.
 * An empty optional stands for having no screen. The last test ties this to the running
 * application: the overloads that look up the screen and font themselves must give the same
 * answers as the ones that are handed the values.
 */
#include <QtTest>

#include "ui/widgets/window_metrics.h"

#include <QScreen>

#include <optional>

// Test columns carry their values by meta-type, so the optional has to be registered before it can
// be one. The macro must stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QSize>)

namespace {

// Typed as the optional and not as a bare std::nullopt, because a row value must have exactly the
// type its column was declared with.
const std::optional<QSize> NO_SCREEN = std::nullopt;

// Wraps the size in the optional that the work_area columns hold. A plain QSize streamed into a
// row would be a type mismatch, since Qt Test does not convert row values.
std::optional<QSize> area(int w, int h)
{
    return QSize(w, h);
}

} // namespace

// Holds no state, so the table tests do not depend on each other. Only the last slot changes
// something global, the application font, and Qt Test runs slots in the order they are declared.
class TestUiScale : public QObject {
    Q_OBJECT
private slots:
    // The target is first cut to the work area less the padding on both sides, then raised to the
    // minimum. The order shows in the 600x400 row: padding 30 x 28 leaves 540 x 344, and 640 x 440
    // can only come out if the minimum is applied last.
    void clamp_window_to_available_fits_work_area_data()
    {
        QTest::addColumn<std::optional<QSize>>("work_area");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("expected");

        const QSize defaults(640, 440);
        // Padding 68 x 50, limits 1230 x 628: the target fits unchanged.
        QTest::newRow("laptop 1366x728") << area(1366, 728) << QSize(920, 560) << defaults << QSize(920, 560);
        // Padding 96 x 72 leaves 1728 x 896. A roomy screen does not enlarge the target.
        QTest::newRow("full hd 1920x1040") << area(1920, 1040) << QSize(920, 560) << defaults << QSize(920, 560);
        // Padding 40 x 39 (39.2 truncated): limits 720 x 482.
        QTest::newRow("small 800x560") << area(800, 560) << QSize(920, 560) << defaults << QSize(720, 482);
        // The minimums win over a work area that is too small.
        QTest::newRow("tiny 600x400") << area(600, 400) << QSize(920, 560) << defaults << QSize(640, 440);
        // The padding never drops below 16 x 20 px.
        QTest::newRow("padding floor") << area(300, 250) << QSize(500, 500) << QSize(100, 100) << QSize(268, 210);
        // The minimum also lifts a target the screen has ample room for.
        QTest::newRow("target below minimum") << area(1920, 1040) << QSize(300, 200) << defaults << QSize(640, 440);
        // The export modal's two layouts.
        QTest::newRow("modal compact 1366x728") << area(1366, 728) << QSize(680, 400) << QSize(500, 300)
                                                << QSize(680, 400);
        // Limits 720 x 482: the width just fits, and the height is cut from 520 but stays above
        // its minimum of 460.
        QTest::newRow("modal full 800x560") << area(800, 560) << QSize(720, 520) << QSize(540, 460)
                                            << QSize(720, 482);
        // Limits 540 x 344: the width lands exactly on its minimum, while the height is lifted
        // back to 460, more than the 400 px the area has. Each side is settled on its own.
        QTest::newRow("modal full 600x400") << area(600, 400) << QSize(720, 520) << QSize(540, 460)
                                            << QSize(540, 460);
        // Without a screen only the minimums apply.
        QTest::newRow("no screen") << NO_SCREEN << QSize(920, 560) << defaults << QSize(920, 560);
        QTest::newRow("no screen, small target") << NO_SCREEN << QSize(300, 200) << defaults << QSize(640, 440);
    }

    void clamp_window_to_available_fits_work_area()
    {
        // QFETCH finds a column by the variable's name and type, so a column renamed in the table
        // must be renamed here too.
        QFETCH(std::optional<QSize>, work_area);
        QFETCH(QSize, target);
        QFETCH(QSize, minimum);
        QFETCH(QSize, expected);
        QCOMPARE(clamp_window_to_available(work_area, target.width(), target.height(), minimum.width(),
                                           minimum.height()),
                 expected);
    }

    // The target exceeds the area in both directions, so the result is the limit itself: 1000 - 2
    // x 100 and 800 - 2 x 80. Neither side falls below the minimum, which would otherwise hide a
    // wrong margin.
    void clamp_window_to_available_uses_given_margins()
    {
        // Padding 100 x 80 from ratios 0.1 / 0.1.
        QCOMPARE(clamp_window_to_available(area(1000, 800), 2000, 2000, 640, 440, 0.1, 0.1), QSize(800, 640));
    }

    // The main window's wanted 920 x 560 against common work areas.
    void window_fills_small_work_area_data()
    {
        // In these rows true goes with a wanted width or height that exceeds the area less its
        // padding; one short side is enough.
        QTest::addColumn<std::optional<QSize>>("work_area");
        QTest::addColumn<bool>("fills");
        // 600 - 2 x 42 leaves 516 px: the margins would cost the lists 44 px.
        QTest::newRow("netbook 1024x600") << area(1024, 600) << true;
        // Padding 39 leaves 482 px of height for the wanted 560.
        QTest::newRow("netbook with task bar 1024x560") << area(1024, 560) << true;
        // Only the width is short: 900 - 2 x 45 = 810.
        QTest::newRow("narrow 900x800") << area(900, 800) << true;
        // Limits 1230 x 628 and 1152 x 586: the window keeps its size with margins around it.
        QTest::newRow("laptop 1366x728") << area(1366, 728) << false;
        QTest::newRow("1280x720 screen, 1280x680 area") << area(1280, 680) << false;
        QTest::newRow("full hd 1920x1040") << area(1920, 1040) << false;
        // With no work area known there is nothing to fill.
        QTest::newRow("no screen") << NO_SCREEN << false;
    }
    void window_fills_small_work_area()
    {
        QFETCH(std::optional<QSize>, work_area);
        QFETCH(bool, fills);
        QCOMPARE(window_fills_work_area(work_area, 920, 560), fills);
    }

    // A 1024 x 600 work area; `keep` stands for the result dialog, `other` for its player.
    void place_beside_keeps_both_in_view_data()
    {
        QTest::addColumn<QRect>("keep");
        QTest::addColumn<QSize>("other_size");
        // The minimum only matters when the pair does not fit. In the 800 px row 800 - 408 leaves
        // 392 px, less than 560, so the player stays 560 wide, ends at the right edge with x = 800
        // - 560 = 240, and covers 160 px of the dialog.
        QTest::addColumn<QSize>("other_min");
        QTest::addColumn<QRect>("placed_keep");
        QTest::addColumn<QRect>("placed_other");
        QTest::addColumn<QRect>("area");
        const QRect netbook(0, 0, 1024, 600);
        // The gap is 8 px: 100 + 400 + 8 = 508, with the tops lined up. No other side has room for
        // 300 x 200 here.
        QTest::newRow("right") << QRect(100, 100, 400, 300) << QSize(300, 200) << QSize(100, 100)
                               << QRect(100, 100, 400, 300) << QRect(508, 100, 300, 200) << netbook;
        // With the tops lined up the player would end at 450 + 200 = 650, so y becomes 600 - 200 =
        // 400. There is room above the dialog too, but the right side is preferred.
        QTest::newRow("right, slid up to stay in") << QRect(100, 450, 400, 150) << QSize(300, 200) << QSize(100, 100)
                                                   << QRect(100, 450, 400, 150) << QRect(508, 400, 300, 200) << netbook;
        // The right side would need 600 + 400 + 8 + 300 = 1308 px of 1024, so x is 600 - 8 - 300 =
        // 292.
        QTest::newRow("left") << QRect(600, 100, 400, 300) << QSize(300, 200) << QSize(100, 100)
                              << QRect(600, 100, 400, 300) << QRect(292, 100, 300, 200) << netbook;
        // 500 px fit on neither side of the dialog. Below it, the player starts at 20 + 250 + 8 =
        // 278 and ends at 578.
        QTest::newRow("below") << QRect(300, 20, 400, 250) << QSize(500, 300) << QSize(100, 100)
                               << QRect(300, 20, 400, 250) << QRect(300, 278, 500, 300) << netbook;
        // Below, the player would start at 588 and leave the area; above, y is 330 - 8 - 300 = 22.
        QTest::newRow("above") << QRect(300, 330, 400, 250) << QSize(500, 300) << QSize(100, 100)
                               << QRect(300, 330, 400, 250) << QRect(300, 22, 500, 300) << netbook;
        // A centred result dialog and a 640 x 400 player: the dialog goes to the left edge and
        // the player takes the 616 px left beside it.
        QTest::newRow("no room: side by side") << QRect(312, 150, 400, 300) << QSize(640, 400) << QSize(560, 360)
                                               << QRect(0, 150, 400, 300) << QRect(408, 150, 616, 400) << netbook;
        // An 800 px screen is too narrow for both: the player keeps its minimum and overlaps.
        QTest::newRow("too small for both") << QRect(200, 150, 400, 300) << QSize(640, 400) << QSize(560, 360)
                                            << QRect(0, 150, 400, 300) << QRect(240, 150, 560, 400)
                                            << QRect(0, 0, 800, 600);
        // Work areas need not start at 0 (a task bar on the left or top).
        QTest::newRow("offset area") << QRect(60, 40, 400, 300) << QSize(300, 200) << QSize(100, 100)
                                     << QRect(60, 40, 400, 300) << QRect(468, 40, 300, 200)
                                     << QRect(48, 30, 976, 570);
    }
    void place_beside_keeps_both_in_view()
    {
        QFETCH(QRect, keep);
        QFETCH(QSize, other_size);
        QFETCH(QSize, other_min);
        QFETCH(QRect, placed_keep);
        QFETCH(QRect, placed_other);
        QFETCH(QRect, area);
        const WindowPair placed = place_beside(area, keep, other_size, other_min);
        // The kept window is compared as well, because the crowded rows move it: its x goes from
        // 312 or 200 to 0.
        QCOMPARE(placed.keep, placed_keep);
        QCOMPARE(placed.other, placed_other);
    }

    // With a work area, each side is the area times the ratio, fraction dropped, then held between
    // minimum and maximum: 1366 x 0.72 = 983.52 gives 983, and 728 x 0.72 = 524.16 gives 524.
    void adaptive_window_size_takes_share_of_work_area_data()
    {
        QTest::addColumn<std::optional<QSize>>("work_area");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QSize>("expected");

        const QSize min_default(640, 440), max_default(1280, 860);
        QTest::newRow("laptop 1366x728") << area(1366, 728) << 0.72 << min_default << max_default << QSize(983, 524);
        // The width, 1382.4, is capped at 1280, while the height, 748.8, only loses its fraction.
        QTest::newRow("full hd 1920x1040") << area(1920, 1040) << 0.72 << min_default << max_default
                                           << QSize(1280, 748);
        QTest::newRow("qhd 2560x1400 capped") << area(2560, 1400) << 0.72 << min_default << max_default
                                              << QSize(1280, 860);
        // 600 x 0.72 = 432 falls short of the minimum of 440; the width, 737.28, does not.
        QTest::newRow("1024x600 minimum height") << area(1024, 600) << 0.72 << min_default << max_default
                                                 << QSize(737, 440);
        // The whole area less the frame allowance of 40 x 60 px.
        QTest::newRow("frame allowance") << area(1000, 700) << 1.0 << min_default << max_default << QSize(960, 640);
        // The main window's own limits on a small screen.
        QTest::newRow("main window 800x600") << area(800, 600) << 0.72 << QSize(680, 460) << max_default
                                             << QSize(680, 460);
        QTest::newRow("main window 1366x728") << area(1366, 728) << 0.72 << QSize(680, 460) << max_default
                                              << QSize(983, 524);
        // 900 x 560 is the size used for want of a work area. The next row shows that a larger
        // minimum still raises it.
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

        // Between this row and the next only the loop spacing moves, from 6 to 7; the other values
        // already rest on their floors.
        QTest::newRow("10 px, floors") << 10 << 10 << QVector<int>{24, 22, 64, 24, 6, 22, 24, 42};
        QTest::newRow("12 px") << 12 << 12 << QVector<int>{24, 22, 64, 24, 7, 22, 24, 42};
        // The two table minimums fit 4.5 and 3.2 times the line spacing, fraction dropped: 19
        // gives 85.5 and 60.8, hence 85 and 60.
        QTest::newRow("16 px raised") << 16 << 19 << QVector<int>{24, 22, 85, 24, 10, 22, 24, 60};
        QTest::newRow("22 px in range") << 22 << 26 << QVector<int>{26, 24, 117, 24, 10, 23, 24, 83};
        QTest::newRow("25 px") << 25 << 29 << QVector<int>{30, 28, 130, 27, 10, 26, 27, 92};
        // The primary and secondary controls stay at the 30 and 28 of the row before, whereas row
        // heights and table minimums go on growing with the font.
        QTest::newRow("30 px capped") << 30 << 35 << QVector<int>{30, 28, 157, 33, 10, 28, 32, 112};
    }

    void font_metrics_follow_font()
    {
        QFETCH(int, height);
        QFETCH(int, line_spacing);
        QFETCH(QVector<int>, expected);
        // The order must match the expected lists. Control and row heights take the font height,
        // table minimums and loop spacing the line spacing; a mix-up shows only from the 16 px row
        // on, where the two differ.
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
        // QVERIFY leaves the test on failure, so the null pointer is not used below.
        QVERIFY(screen);
        const QSize work = screen->availableGeometry().size();
        QCOMPARE(active_work_area(), std::optional<QSize>(work));
        QCOMPARE(clamp_window_to_available(920, 560), clamp_window_to_available(work, 920, 560));
        QCOMPARE(adaptive_window_size(0.72, 0.72, 680, 460, 1280, 860),
                 adaptive_window_size(work, 0.72, 0.72, 680, 460, 1280, 860));

        // A large font lifts the heights off their floors. With a small one both forms could
        // return the same minimum whatever font they had read. The font stays set for the rest of
        // the process.
        QFont font = QGuiApplication::font();
        font.setPixelSize(30);
        QGuiApplication::setFont(font);
        const QFontMetrics metrics(font);
        QCOMPARE(vandrel_toolbar_button_height(), vandrel_toolbar_button_height(metrics.height()));
        QCOMPARE(vandrel_table_min_height(), vandrel_table_min_height(metrics.lineSpacing()));
        // 28 is the toolbar value of the 30 px row, against 22 for small fonts, so the font set
        // above must have been read.
        QVERIFY(vandrel_toolbar_button_height() == 28);
    }
};

// Provides main() with the application object that screens and fonts need. The moc output is
// included by hand because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestUiScale)
#include "tst_ui_scale.moc"
