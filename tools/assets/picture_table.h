// Every picture the client carries: the numbered pictures the catalogue picks by id and the
// pictures of the table window's own design, each with its size and how it is drawn.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vantrel::assets {

struct Picture {
    int id;              // picture id; 0 for the window's own pictures
    QString name;        // resource alias: the id as text, or the control that shows it
    QStringList aliases; // further controls that show the same picture
    QSize size;
    std::function<void(QPainter&, QSize)> draw;
    // Kept as its drawing commands rather than pixels: the scenery as large as the table, which
    // as pixels would hold megabytes for as long as it is shown, and is cheap to draw again.
    bool recorded = false;
};

// Name prefixes in the pack: numbered pictures under "GIF/" (the kind the loader asks for), the
// window's own pictures under "window/".
inline constexpr const char* numberedFolder = "GIF";
inline constexpr const char* windowFolder = "window";

std::vector<Picture> pictureTable();
QImage render(const Picture& picture);
// The drawing commands of a picture, for one that is recorded.
QPicture record(const Picture& picture);

} // namespace vantrel::assets
