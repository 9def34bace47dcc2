// Every picture the client carries: the numbered pictures the catalogue picks by id and the
// pictures of the table window's own design, each with its size and how it is drawn.
#pragma once

#include <QImage>
#include <QPainter>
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
};

// Resource folders: numbered pictures under "GIF" (the kind the loader asks for), the
// window's own pictures under "window".
inline constexpr const char* numberedFolder = "GIF";
inline constexpr const char* windowFolder = "window";

std::vector<Picture> pictureTable();
QImage render(const Picture& picture);

} // namespace vantrel::assets
