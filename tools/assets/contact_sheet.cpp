/*
 * Lays the pictures out as captioned tiles in rows on one image of fixed width. Two passes are
 * needed: the first sorts the pictures and gives each a place, which also settles how tall the
 * image must be; the second creates the image and paints every tile at its stored place. Both
 * passes take their text from the same caption helpers, so the measured widths match what is
 * drawn.
 */
#include "contact_sheet.h"

#include "paint_kit.h"

#include <QPainter>
#include <algorithm>
#include <climits>

namespace vantrel::assets {

namespace {

constexpr int sheetWidth = 1800;
constexpr int margin = 10;
constexpr int captionHeight = 30;
constexpr QSize largestTile(256, 192);

QString caption(const Picture& picture) {
    // Id 0 marks a picture without a number, so its name stands in.
    QString title = picture.id != 0 ? QStringLiteral("#%1").arg(picture.id) : picture.name;
    for (const QString& alias : picture.aliases)
        title += QStringLiteral(" = ") + alias;
    return title;
}

QString sizeText(const Picture& picture) {
    return QStringLiteral("%1 × %2").arg(picture.size.width()).arg(picture.size.height());
}

} // namespace

QImage contactSheet(const std::vector<Picture>& pictures) {
    struct Tile {
        const Picture* picture;
        QSize shown;
        QRect place;
    };
    std::vector<Tile> tiles;
    const QFontMetrics metrics(cjkFont(12, false));
    int x = margin, y = margin + 40, rowHeight = 0;
    // Numbered pictures in id order, then the window's own pictures.
    std::vector<const Picture*> order;
    // Only pointers are sorted; they point into the caller's vector, which stays unchanged
    // throughout.
    for (const Picture& picture : pictures)
        order.push_back(&picture);
    std::stable_sort(order.begin(), order.end(), [](const Picture* a, const Picture* b) {
        // Id 0 counts as the largest number and so sorts last; the stable sort keeps such pictures
        // in their given order.
        return (a->id == 0 ? INT_MAX : a->id) < (b->id == 0 ? INT_MAX : b->id);
    });
    for (const Picture* entry : order) {
        const Picture& picture = *entry;
        // A picture that fits both ways keeps its size and is never enlarged; 512 x 192 becomes
        // 256 x 96.
        const QSize shown = picture.size.boundedTo(largestTile) == picture.size
                                ? picture.size
                                : picture.size.scaled(largestTile, Qt::KeepAspectRatio);
        const int width = std::max({shown.width(), metrics.horizontalAdvance(caption(picture)),
                                    metrics.horizontalAdvance(sizeText(picture))}) +
                          8;
        const int height = shown.height() + captionHeight + 8;
        // A tile at x 1700 that is 100 wide would end at 1800, past 1790, so it starts a new row.
        if (x + width > sheetWidth - margin) {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        tiles.push_back({&picture, shown, QRect(x, y, width, height)});
        x += width + margin;
        rowHeight = std::max(rowHeight, height);
    }
    // y is still the top of the last row, so its height is added here. With no pictures the sheet
    // is 60 high.
    QImage sheet(sheetWidth, y + rowHeight + margin, QImage::Format_RGB32);
    sheet.fill(QColor(58, 62, 70));
    QPainter painter(&sheet);
    prepare(painter);
    painter.setFont(cjkFont(20));
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(margin, margin, sheetWidth, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Vantrel pictures: %1").arg(pictures.size()));
    for (const Tile& tile : tiles) {
        painter.setPen(QColor(90, 96, 108));
        painter.setBrush(QColor(74, 80, 92));
        painter.drawRect(tile.place);
        const QRect image(tile.place.left() + (tile.place.width() - tile.shown.width()) / 2,
                          tile.place.top() + 4, tile.shown.width(), tile.shown.height());
        painter.drawImage(image, render(*tile.picture));
        painter.setFont(cjkFont(12, false));
        painter.setPen(QColor(255, 236, 160));
        const QRect text(tile.place.left(), image.bottom() + 3, tile.place.width(),
                         captionHeight / 2);
        painter.drawText(text, Qt::AlignCenter, caption(*tile.picture));
        painter.setPen(QColor(220, 224, 232));
        painter.drawText(text.translated(0, captionHeight / 2), Qt::AlignCenter,
                         sizeText(*tile.picture));
    }
    painter.end();
    return sheet;
}

} // namespace vantrel::assets
