// vantrel-assets: draws every picture of the client at build time.
//   vantrel-assets pictures <file>        the picture pack: PNGs and recorded drawings
//   vantrel-assets contact-sheet <file>   one PNG showing the whole set
//   vantrel-assets sounds <folder>        the WAV files of the common sound folders
//   vantrel-assets icons <folder>         the application icon as <folder>/<n>x<n>/apps/vantrel.png
#include "contact_sheet.h"
#include "icon_art.h"
#include "paint_kit.h"
#include "picture_table.h"
#include "sound_art.h"
#include "ui/widgets/picture_pack.h"
#include "wave_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

namespace {

using namespace vantrel::assets;

int fail(const QString& message) {
    std::fprintf(stderr, "vantrel-assets: %s\n", qPrintable(message));
    return 1;
}

// The && chain stops at the first failure, so commit is reached only after a complete encode.
// Until then QSaveFile keeps the data in a temporary file, and an earlier file at path stays as it
// was.
bool writeImage(const QImage& image, const QString& path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// A picture as the pack keeps it: a PNG, or the recorded drawing commands.
QByteArray encode(const Picture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool written =
        picture.recorded ? record(picture).save(&buffer) : render(picture).save(&buffer, "PNG");
    // A failed save may leave part of its output in the buffer; the empty array replaces it and is
    // the failure signal writePictures tests for.
    return written ? bytes : QByteArray();
}

// All entries are encoded in memory before the pack is opened, so a picture that fails to encode
// ends the run with the old pack untouched.
int writePictures(const QString& packPath) {
    std::vector<vantrel::table::PackEntry> entries;
    for (const Picture& picture : pictureTable()) {
        // Id 0 marks a picture known by name: picture 150 goes under numberedFolder as "150", Skin
        // under windowFolder.
        const std::string folder = picture.id != 0 ? numberedFolder : windowFolder;
        vantrel::table::PackEntry entry{
            folder + '/' + picture.name.toStdString(), encode(picture), {}};
        if (entry.data.isEmpty()) return fail(QStringLiteral("cannot encode ") + picture.name);
        // An alias takes the same folder prefix as the picture's own name, so pic3 lands beside
        // Pic1.
        for (const QString& alias : picture.aliases)
            entry.aliases.push_back(folder + '/' + alias.toStdString());
        entries.push_back(std::move(entry));
    }
    QSaveFile file(packPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(vantrel::table::WritePicturePack(entries)) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1").arg(packPath));
    return 0;
}

// Each sound is made and committed in turn, so a failure midway leaves the files already written
// in place.
int writeSounds(const QString& folder) {
    const QDir root(folder);
    for (const SoundFile& sound : soundTable()) {
        const QString path = root.filePath(sound.path);
        if (!root.mkpath(QFileInfo(path).path()))
            return fail(QStringLiteral("cannot create the folder of %1").arg(path));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(waveFile(sound.make())) < 0 ||
            !file.commit())
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}

// The hicolor theme's layout, so the folder installs as it is.
int writeIcons(const QString& folder) {
    const QDir root(folder);
    for (const int side : iconSizes) {
        // Both %1 take the same number, so 48 gives 48x48/apps. The path is relative because
        // mkpath resolves it against root.
        const QString sub = QStringLiteral("%1x%1/apps").arg(side);
        if (!root.mkpath(sub)) return fail(QStringLiteral("cannot create %1/%2").arg(folder, sub));
        const QString path = root.filePath(sub + QStringLiteral("/vantrel.png"));
        // Each size is drawn afresh from the design, not scaled down from a larger bitmap.
        if (!writeImage(drawAppIcon(side), path))
            return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Drawing needs no display; fonts come from fontconfig.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is built, so the variable has to be set
    // before it, and the font query below needs the object alive.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList modes = {QStringLiteral("pictures"), QStringLiteral("contact-sheet"),
                               QStringLiteral("sounds"), QStringLiteral("icons")};
    // The program's own name is args[0], so a mode and one path make three.
    if (args.size() != 3 || !modes.contains(args[1]))
        return fail(QStringLiteral("usage: vantrel-assets pictures <file.pack> | contact-sheet "
                                   "<file.png> | sounds <folder> | icons <folder>"));
    // Sounds need no font, so this mode leaves before the font check.
    if (args[1] == QLatin1String("sounds")) return writeSounds(args[2]);
    // Qt quietly substitutes another family for a missing one, which would change the captions
    // without an error.
    if (!QFontDatabase::families().contains(QString::fromLatin1(cjkFamily)))
        return fail(QStringLiteral("font \"%1\" not found (Debian package fonts-wqy-microhei)")
                        .arg(QString::fromLatin1(cjkFamily)));
    if (args[1] == QLatin1String("pictures")) return writePictures(args[2]);
    if (args[1] == QLatin1String("icons")) return writeIcons(args[2]);
    // The mode check above leaves only contact-sheet at this point.
    if (!writeImage(contactSheet(pictureTable()), args[2]))
        return fail(QStringLiteral("cannot write %1").arg(args[2]));
    return 0;
}
