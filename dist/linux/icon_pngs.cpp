// Build-time tool: writes the application's icon (assets/app.ico) as the PNG files of the
// freedesktop icon theme, OUT/NxN/apps/NAME.png, so that menus and docks show the same icon as
// the window. Sizes the .ico lacks are scaled down from its largest picture.
//   vandrel_icon_pngs ICO OUT NAME SIZE...

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMap>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: vandrel_icon_pngs ICO OUT NAME SIZE...\n");
        return 2;
    }
    QImageReader reader(args.at(0), "ico");
    QMap<int, QImage> by_size;
    for (int i = 0; i < qMax(1, reader.imageCount()); ++i) {
        if (!reader.jumpToImage(i) && i > 0)
            break;
        const QImage image = reader.read();
        if (!image.isNull() && image.width() == image.height())
            by_size.insert(image.width(), image.convertToFormat(QImage::Format_ARGB32));
    }
    if (by_size.isEmpty()) {
        std::fprintf(stderr, "vandrel_icon_pngs: no square picture in %s: %s\n", qPrintable(args.at(0)),
                     qPrintable(reader.errorString()));
        return 1;
    }
    const QImage largest = by_size.last();
    for (const QString &size_text : args.mid(3)) {
        const int size = size_text.toInt();
        if (size <= 0 || size > largest.width()) {
            // A scaled-up picture would be blurred; the theme then scales the largest it has.
            std::fprintf(stderr, "vandrel_icon_pngs: no picture of %d px or larger\n", size);
            return 1;
        }
        const QImage image = by_size.value(size, largest.scaled(size, size, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation));
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.at(1)).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, args.at(2));
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "vandrel_icon_pngs: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
