#include "ui/widgets/image_catalogue.h"

#include "platform/platform.h"
#include "ui/widgets/picture_pack.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>
#include <QVariant>
#include <QtGlobal>

namespace vantrel::table {

namespace {

// The pack beside the program, opened at the first picture shown and kept open: its pictures do
// not change while the client runs.
const PicturePack& Pictures() {
    static const PicturePack pack = [] {
        PicturePack opened = PicturePack::Open(platform::ThisPicturePack());
        if (!opened.Usable())
            qWarning("the table's pictures cannot be read: %s", opened.Problem().c_str());
        return opened;
    }();
    return pack;
}

// A picture of the pack decoded; null when there is none. Every deal shows the same few dozen
// pictures again, so decoded ones are kept in the application's picture cache (a copy shares its
// pixels).
QPixmap pictureFromPack(const QString& name) {
    QPixmap pixmap;
    if (QPixmapCache::find(name, &pixmap)) return pixmap;
    std::optional<QByteArray> data = Pictures().Read(name.toStdString());
    if (!data) return pixmap;
    QBuffer source(&*data);
    // Every pixel picture is a PNG: a reader told so does not load every image plugin to ask.
    QImageReader reader(&source, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) return pixmap;
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(name, pixmap);
    return pixmap;
}

constexpr ScaledPictureIds BuildScaledPictureIds(bool reduced) {
    ScaledPictureIds ids;
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 3; rank <= 15; ++rank) {
            // The reduced set runs A, 2, 3 .. K per suit, so the ace and the two come first.
            const int reducedId = rank <= 13 ? 300 + 13 * suit + rank : 287 + 13 * suit + rank;
            ids.card[std::size_t(16 * suit + rank)] =
                static_cast<std::uint16_t>(reduced ? reducedId : 16 * suit + rank);
        }
    ids.card[16] = reduced ? 353 : 16;
    ids.card[17] = reduced ? 354 : 17;
    ids.card[18] = 18;
    // The stock indexes pass the card check; they show the stock pictures at both scales.
    for (std::size_t index = 80; index <= 82; ++index)
        ids.card[index] = static_cast<std::uint16_t>(index);
    ids.button = PictureRun<20>(150);
    // On a reduced screen only the send pair keeps its full-size pictures.
    if (reduced)
        for (std::size_t i = 2; i < ids.button.size(); ++i)
            ids.button[i] = static_cast<std::uint16_t>(281 + i);
    return ids;
}

constexpr ScaledPictureIds kFullSizePictureIds = BuildScaledPictureIds(false);
constexpr ScaledPictureIds kReducedPictureIds = BuildScaledPictureIds(true);

} // namespace

bool isRefusedCardIndex(std::int16_t index) {
    if (index < 0 || index > 127) return true;
    const int low = index & 15;
    if (low > 2) return false;
    for (const int allowed : {16, 17, 18, 80, 81, 82})
        if (index == allowed) return false;
    return true;
}

const ScaledPictureIds& PictureIdsFor(double layoutScaleX) {
    return layoutScaleX < 1.0 ? kReducedPictureIds : kFullSizePictureIds;
}

bool loadResourcePicture(std::int16_t id, QStringView kind, QLabel* target) {
    // Kinds name a resource folder; only the one kind the client uses exists.
    if (target == nullptr || id <= 0 || kind.compare(u"GIF", Qt::CaseInsensitive) != 0)
        return false;
    const QPixmap pixmap = pictureFromPack(QStringLiteral("GIF/%1").arg(id));
    if (pixmap.isNull()) return false;
    target->setPixmap(pixmap);
    if (!target->hasScaledContents()) target->resize(pixmap.size());
    target->setProperty("pictureId", int(id));
    return true;
}

QPixmap windowPicture(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
    return pictureFromPack(QStringLiteral("window/") + name);
}

QPicture windowDrawing(const QString& name) {
    QPicture drawing;
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return drawing;
    std::optional<QByteArray> commands = Pictures().Read("window/" + name.toStdString());
    if (!commands) return drawing;
    QBuffer source(&*commands);
    // A pixel picture under the same folder is no drawing, and load refuses it.
    if (!source.open(QIODevice::ReadOnly) || !drawing.load(&source)) return QPicture();
    return drawing;
}

} // namespace vantrel::table
