/*
 * Checks the application icon from three sides: how it is shared between windows and the
 * application, what the drawn version looks like at various sizes, and how an icon file is found,
 * loaded or replaced by the drawing. The tests run in one process and share the application's
 * window icon, so the first one must see it unset and the second leaves a red one behind. The file
 * tests build their folders in a temporary directory, except the last, which reads the icon in the
 * source tree.
 */
#include <QtTest>

#include "ui/widgets/app_icon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QWidget>

namespace {

QList<QSize> square_sizes(const QList<int> &sides)
{
    QList<QSize> sizes;
    for (int side : sides)
        sizes << QSize(side, side);
    return sizes;
}

// Takes the list by value so it can sort it; the tests thus compare which sizes exist, not the
// order in which the icon reports them. Width alone is enough for square sizes.
QList<QSize> sorted(QList<QSize> sizes)
{
    std::sort(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    return sizes;
}

// A failed QVERIFY here returns from this helper only: the test is marked as failed, but its
// remaining lines still run.
void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Mean lightness of a horizontal strip of the image, at a height given as a share of the side.
double strip_lightness(const QImage &image, double y_share)
{
    // Truncates to a row: at 0.15 both a 17 px and an 18 px image are read at row 2. The columns
    // cover the middle 30% to 70%, away from the rounded corners; at 18 px that is 5 to 11. The
    // image must be at least 2 px wide, or no column is counted and the division has no divisor.
    const int y = static_cast<int>(image.height() * y_share);
    double total = 0;
    int count = 0;
    for (int x = image.width() * 3 / 10; x < image.width() * 7 / 10; ++x, ++count)
        total += image.pixelColor(x, y).lightness();
    return total / count;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in "_data"
// supplies the rows for the slot of the same name without it.
class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    // Runs first: the application has no icon yet.
    void apply_window_icon_shares_one_icon_and_sets_application_icon()
    {
        QVERIFY(QApplication::windowIcon().isNull());
        const QIcon first = build_application_icon();
        QVERIFY(!first.isNull());
        // Copies of one QIcon share a cache key while a newly built icon gets another, so equal
        // keys show that the second call returned the same icon.
        QCOMPARE(build_application_icon().cacheKey(), first.cacheKey());

        QWidget window;
        apply_window_icon(&window);
        QCOMPARE(window.windowIcon().cacheKey(), first.cacheKey());
        QCOMPARE(QApplication::windowIcon().cacheKey(), first.cacheKey());

        QWidget dialog;
        apply_window_icon(&dialog);
        QCOMPARE(dialog.windowIcon().cacheKey(), first.cacheKey());
        // Nothing is checked afterwards: the call passes by returning without a crash.
        apply_window_icon(nullptr);
    }

    // The reverse of the test above: with an application icon already set, the window still gets
    // the built icon but the application's must stay as it was.
    void apply_window_icon_keeps_existing_application_icon()
    {
        QPixmap other(16, 16);
        other.fill(Qt::red);
        const QIcon app_icon(other);
        QApplication::setWindowIcon(app_icon);

        QWidget window;
        apply_window_icon(&window);
        QCOMPARE(window.windowIcon().cacheKey(), build_application_icon().cacheKey());
        QCOMPARE(QApplication::windowIcon().cacheKey(), app_icon.cacheKey());
    }

    // Requests below 1 are raised to 1. The rows 63 and 64 sit on both sides of the switch in
    // drawing method, where the resulting size must not change.
    void render_application_pixmap_size_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("16") << 16 << 16;
        QTest::newRow("63 drawn directly") << 63 << 63;
        QTest::newRow("64 supersampled") << 64 << 64;
        QTest::newRow("256 supersampled") << 256 << 256;
    }

    void render_application_pixmap_size()
    {
        QFETCH(int, requested);
        QFETCH(int, expected);
        const QPixmap pixmap = render_application_pixmap(requested);
        QCOMPARE(pixmap.size(), QSize(expected, expected));
        // With a ratio of 1.0 the size compared above is in real pixels.
        QCOMPARE(pixmap.devicePixelRatio(), 1.0);
    }

    void rendered_icon_is_rounded_square_with_white_play_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("16") << 16;
        QTest::newRow("32") << 32;
        QTest::newRow("256") << 256;
    }

    void rendered_icon_is_rounded_square_with_white_play()
    {
        QFETCH(int, size);
        const QImage image = render_application_pixmap(size).toImage();
        // Corners lie outside the rounded square.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);
        // The play triangle covers the centre.
        QCOMPARE(image.pixelColor(size / 2, size / 2), QColor(Qt::white));
        // Left of the triangle the violet body is opaque and not white.
        const QColor body = image.pixelColor(size / 5, size / 2);
        QCOMPARE(body.alpha(), 255);
        // Violet has more red and more blue than green; white or grey has equal channels and fails
        // both comparisons.
        QVERIFY2(body.blue() > body.green() && body.red() > body.green(), qPrintable(body.name()));
    }

    void gloss_only_from_18_pixels()
    {
        // The gloss lightens the top of the square; 17 and 18 px differ by one pixel
        // of size, so almost all of the difference in the top strip is the gloss.
        const double without = strip_lightness(render_application_pixmap(17).toImage(), 0.15);
        const double with = strip_lightness(render_application_pixmap(18).toImage(), 0.15);
        // Lightness runs from 0 to 255, so the margin of 8 is meant to exceed what one pixel of
        // size changes by itself.
        QVERIFY2(with - without > 8, qPrintable(QStringLiteral("%1 vs %2").arg(with).arg(without)));
    }

    void drawn_icon_has_all_sizes_when_no_file()
    {
        const QIcon drawn = _load_or_draw_application_icon(QString());
        QCOMPARE(sorted(drawn.availableSizes()), square_sizes(_drawn_icon_sizes()));
        // The line above compares the icon with the program's own list and would accept any list;
        // this one pins the list itself.
        QCOMPARE(_drawn_icon_sizes(), (QList<int>{16, 20, 24, 32, 48, 64, 96, 128, 256}));
    }

    void icon_file_is_preferred_and_unreadable_file_is_drawn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The test writes its own .ico below, so it needs Qt's ICO writer; checking first makes a
        // missing format plugin easy to recognise.
        QVERIFY(QImageWriter::supportedImageFormats().contains("ico"));

        const QString good = dir.filePath(QStringLiteral("good/assets/app.ico"));
        QDir().mkpath(QFileInfo(good).absolutePath());
        QImage green(32, 32, QImage::Format_ARGB32);
        green.fill(QColor(0, 200, 0));
        QVERIFY(green.save(good, "ICO"));
        const QIcon from_file = _load_or_draw_application_icon(good);
        // A single 32 px size proves that the file was used, since the drawn icon would report
        // nine.
        QCOMPARE(from_file.availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(from_file.pixmap(32, 32).toImage().pixelColor(1, 1), QColor(0, 200, 0));

        const QString broken = dir.filePath(QStringLiteral("broken/assets/app.ico"));
        // This file exists but cannot be decoded, a different case from the missing path further
        // down; both must end in the full drawn set.
        write_file(broken, "not an icon at all");
        QCOMPARE(sorted(_load_or_draw_application_icon(broken).availableSizes()),
                 square_sizes(_drawn_icon_sizes()));

        QCOMPARE(sorted(_load_or_draw_application_icon(dir.filePath(QStringLiteral("missing.ico")))
                            .availableSizes()),
                 square_sizes(_drawn_icon_sizes()));
    }

    void icon_file_search_order()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString resource = dir.filePath(QStringLiteral("resource"));
        const QString writable = dir.filePath(QStringLiteral("writable"));
        const QString empty = dir.filePath(QStringLiteral("empty"));
        QDir().mkpath(empty + QStringLiteral("/assets/app.ico")); // a folder, not a file
        // Neither root has an icon yet, and the search answers with an empty string.
        QCOMPARE(_first_app_ico_under({resource, writable}), QString());

        // One byte is no icon, yet the search must return this path: it looks for a file and
        // leaves reading it to the loader.
        write_file(writable + QStringLiteral("/assets/app.ico"), "x");
        QCOMPARE(_first_app_ico_under({resource, writable}), writable + QStringLiteral("/assets/app.ico"));
        // The folder named app.ico in the first root must be passed over, not returned.
        QCOMPARE(_first_app_ico_under({empty, writable}), writable + QStringLiteral("/assets/app.ico"));

        write_file(resource + QStringLiteral("/assets/app.ico"), "x");
        // Both roots now hold the file, so the order of the list decides.
        QCOMPARE(_first_app_ico_under({resource, writable}), resource + QStringLiteral("/assets/app.ico"));
        // An empty root is skipped rather than ending the search.
        QCOMPARE(_first_app_ico_under({QString(), writable}), writable + QStringLiteral("/assets/app.ico"));
    }

    void shipped_icon_file_holds_every_size()
    {
        // The build must define VANDREL_SOURCE_DIR as a quoted string, because it is joined to the
        // literal after it at compile time.
        const QString shipped = QStringLiteral(VANDREL_SOURCE_DIR "/assets/app.ico");
        QVERIFY(QFileInfo::exists(shipped));
        const QIcon icon(shipped);
        QCOMPARE(sorted(icon.availableSizes()), square_sizes(_drawn_icon_sizes()));
        const QImage large = icon.pixmap(256, 256).toImage();
        // QIcon does not enlarge pixmaps, so getting the full 256 px back means the file really
        // holds an image that large.
        QCOMPARE(large.size(), QSize(256, 256));
        QCOMPARE(large.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(large.pixelColor(128, 128), QColor(Qt::white));
    }
};

// Supplies main() together with the application object that pixmaps, icons and widgets need. The
// moc file is included below because the Q_OBJECT class lives in a source file, not a header.
QTEST_MAIN(TestAppIcon)
#include "tst_app_icon.moc"
