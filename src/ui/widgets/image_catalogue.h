// Picture catalogue of the table window: every picture the client shows is drawn at build time
// and kept in the picture pack beside the program (picture_pack.h), the numbered ones as kind
// "GIF". The id tables below let the other parts of the table pick the smaller pictures on a
// reduced screen.
#pragma once

#include <QLabel>
#include <QPicture>
#include <QPixmap>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace vantrel::table {

// ---- id tables --------------------------------------------------------------------------------

// A run of consecutive picture ids from `first`.
template <std::size_t N> constexpr std::array<std::uint16_t, N> PictureRun(int first) {
    std::array<std::uint16_t, N> run{};
    for (std::size_t i = 0; i < N; ++i)
        run[i] = static_cast<std::uint16_t>(first + int(i));
    return run;
}

// Card-back fans of 1 to 14 cards, one row per screen position; the own position (0) has none.
inline constexpr int kFanPictures = 14;
inline constexpr std::array<std::array<std::uint16_t, kFanPictures>, 4> fanPictureIds = {
    {{},
     PictureRun<kFanPictures>(260),
     PictureRun<kFanPictures>(260),
     PictureRun<kFanPictures>(260)}};
// OK normal/hover, cancel normal/hover, off, on, blue background, green background.
inline constexpr std::array<std::uint16_t, 8> dialogPictureIds = PictureRun<8>(170);
// Play, hint, pass (normal, hover, disabled each), then arrange, previous round, restore
// (normal, hover each).
inline constexpr std::array<std::uint16_t, 15> operationPictureIds = PictureRun<15>(178);
inline constexpr std::array<std::uint16_t, 20> avatarPictureIds = PictureRun<20>(240);
// Ready marks by money (the fourth entry repeats the first).
inline constexpr std::array<std::uint16_t, 4> readyPictureIds = {280, 281, 282, 280};
inline constexpr std::array<std::uint16_t, 3> stockPictureIds = PictureRun<3>(80);

// The tables that differ on a reduced screen, where smaller pictures stand in.
inline constexpr int kCardPictureIndexes = 128;
struct ScaledPictureIds {
    // Card picture index: 16 x suit index + rank (3..15), 16 and 17 the jokers, 18 the back,
    // 80..82 the stock. Entries that are no picture hold 0.
    std::array<std::uint16_t, kCardPictureIndexes> card{};
    // Table buttons in normal/hover pairs: send, chat, start, continue, settings, hide, record,
    // history, rules, exit.
    std::array<std::uint16_t, 20> button{};
};
// The tables for a layout scale (reduced pictures below 1).
const ScaledPictureIds& PictureIdsFor(double layoutScaleX);

// ---- loading ----------------------------------------------------------------------------------

// Puts picture `id` of resource kind `kind` (always "GIF") into `target`, from the picture pack.
// A target that does not stretch its picture takes the picture's size, as an image control does;
// a stretching one keeps its own. The id is kept on the target as the property "pictureId".
// False, with the target unchanged, when there is no such picture.
bool loadResourcePicture(std::int16_t id, QStringView kind, QLabel* target);

// An index that is no card, joker, back or stock picture: above 127, negative, or with low four
// bits 0, 1 or 2 other than 16, 17, 18, 80, 81, 82.
bool isRefusedCardIndex(std::int16_t index);

// A picture of the table window's own design by the name of the control that shows it:
// "Skin", "imgLocation", "Time_Img", "imgBeishu", "Imgwealth", "Bird", "imgLzkuang",
// "ImgShuffle", and "ImgClose1".."ImgClose3", "ImgMin1".."ImgMin3" (normal, hover, pressed). A
// null pixmap for any other name.
QPixmap windowPicture(const QString& name);

// The scenery as large as the table, kept as drawing commands that its label replays: as pixels
// each would hold megabytes for as long as the table shows it. "Pic1" (and "pic3", the same
// green table), "Pic2" (the green table of a reduced screen), "pic4" (the blue table), and the
// strips "imgDilan" and "imgDinglan". A null drawing for any other name.
QPicture windowDrawing(const QString& name);

} // namespace vantrel::table
