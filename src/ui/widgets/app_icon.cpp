/*
 * Produces the application icon, from an ico file or by painting it, and puts it on windows.
 * build_application_icon looks for a file, loads it or falls back to the drawing, and keeps the
 * result in a static cache for later calls. The drawing is rendered separately for each listed
 * size, so small icons get their own proportions instead of being shrunk from a large one. Pixmaps
 * are involved, so the application object must exist first.
 */
#include "ui/widgets/app_icon.h"

#include "core/app/app_paths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

void _draw_icon(QPainter &painter, int dim)
{
    // The margin has a floor of 1 px, which applies below dim 16. At dim 100 it is 6.5, which
    // leaves an inner side of 87 and a corner radius of 17.4.
    const qreal margin = std::max<qreal>(1.0, dim * 0.065);
    const QRectF inner(margin, margin, dim - 2 * margin, dim - 2 * margin);
    const qreal side = std::min(inner.width(), inner.height());
    const qreal radius = 0.2 * side;

    QPainterPath rounded;
    rounded.addRoundedRect(inner, radius, radius);
    painter.setPen(Qt::NoPen);

    QLinearGradient body(inner.topLeft(), inner.bottomRight());
    body.setColorAt(0.0, QColor(QStringLiteral("#1e1b4b")));
    body.setColorAt(0.5, QColor(QStringLiteral("#6d28d9")));
    body.setColorAt(1.0, QColor(QStringLiteral("#c084fc")));
    painter.fillPath(rounded, body);

    // Below 18 px the gloss only muddies the few pixels there are.
    if (dim >= 18) {
        QLinearGradient gloss(inner.topLeft(), inner.bottomLeft());
        gloss.setColorAt(0.0, QColor(255, 255, 255, 40));
        gloss.setColorAt(0.45, QColor(255, 255, 255, 0));
        gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillPath(rounded, gloss);
    }

    const qreal u = side;
    // The triangle reaches 0.5 r to the left of cx but 0.92 r to the right; shifting cx left takes
    // back part of that lean.
    const qreal cx = inner.center().x() - 0.04 * u;
    const qreal cy = inner.center().y();
    // Smaller icons get a relatively larger triangle. dim is the canvas size: 16 and 20 use 0.38,
    // 24 and 32 use 0.36, and 48 or the doubled 128 use 0.34.
    const qreal r = dim <= 20 ? 0.38 * u : (dim <= 36 ? 0.36 * u : 0.34 * u);
    const QPolygonF play({QPointF(cx - 0.5 * r, cy - 0.58 * r), QPointF(cx + 0.92 * r, cy),
                          QPointF(cx - 0.5 * r, cy + 0.58 * r)});
    painter.setBrush(QColor(QStringLiteral("#ffffff")));
    painter.drawPolygon(play);
}

std::pair<int, QIcon> &_icon_cache()
{
    // Created on first use, not before main(). Revision 0 differs from ICON_CACHE_REV, so the
    // first call builds the icon.
    static std::pair<int, QIcon> cache{0, QIcon()};
    return cache;
}

} // namespace

const QList<int> &_drawn_icon_sizes()
{
    static const QList<int> sizes{16, 20, 24, 32, 48, 64, 96, 128, 256};
    return sizes;
}

QPixmap render_application_pixmap(int size)
{
    size = std::max(1, size);
    // Large sizes are drawn at twice the size and scaled down once for smoother
    // edges; small ones are drawn at their own size so they stay sharp.
    const int dim = size >= 64 ? size * 2 : size;
    QImage canvas(dim, dim, QImage::Format_ARGB32_Premultiplied);
    // A new QImage is uninitialised; without the fill, the area outside the rounded corners would
    // hold random pixels.
    canvas.fill(Qt::transparent);
    {
        // The scope ends the painter before the canvas is replaced by its scaled copy or
        // converted.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        _draw_icon(painter, dim);
    }
    if (dim != size)
        canvas = canvas.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(canvas);
}

QString _first_app_ico_under(const QStringList &roots)
{
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        const QFileInfo candidate(QDir(root).filePath(QStringLiteral("assets/app.ico")));
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}

QString _resolved_app_ico_path()
{
    return _first_app_ico_under({resource_root(), writable_root()});
}

QIcon _load_or_draw_application_icon(const QString &ico_path)
{
    if (!ico_path.isEmpty()) {
        const QIcon from_file(ico_path);
        // An icon made from a path can be non-null although the file gave no image, so the sizes
        // are checked too.
        if (!from_file.isNull() && !from_file.availableSizes().isEmpty())
            return from_file;
    }
    QIcon drawn;
    for (int size : _drawn_icon_sizes())
        drawn.addPixmap(render_application_pixmap(size));
    return drawn;
}

QIcon build_application_icon()
{
    auto &cache = _icon_cache();
    if (cache.first == ICON_CACHE_REV && !cache.second.isNull())
        return cache.second;
    cache = {ICON_CACHE_REV, _load_or_draw_application_icon(_resolved_app_ico_path())};
    return cache.second;
}

void apply_window_icon(QWidget *window)
{
    if (!window)
        return;
    const QIcon icon = build_application_icon();
    window->setWindowIcon(icon);
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(icon);
}
