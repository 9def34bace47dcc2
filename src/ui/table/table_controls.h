// The controls of the table window that the table module places and shows, by their design
// names. Element 0 of each array and the single controls belong to the window's design and are
// made by createDesignControls; the table layout adds the further elements. All of them are
// children of ui::mainForm, which owns them: the pointers here only name them, and are set back
// to null when the window goes.
#pragma once

#include "platform/platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <memory>

namespace vantrel::table {

template <std::size_t N> using LabelArray = std::array<QLabel*, N>;

inline LabelArray<6> imgLzkuang{}; // wild-card frames
inline LabelArray<4> Tou{};        // avatars, by position
inline LabelArray<9> AnNiu{};      // table buttons
inline LabelArray<4> Nid{};        // name, money and level labels, by position
inline LabelArray<4> Cash{};
inline LabelArray<4> Level{};
inline LabelArray<6> Operation{}; // play, hint, pass, arrange, previous round, restore
inline LabelArray<3> shanImage{}; // card-back fans of positions 1, 2, 3
inline LabelArray<7> Speak{};     // bubbles: 0..3 by position, 4..6 one-card alarms of 1..3
inline LabelArray<4> OK{};        // ready marks, by position
inline LabelArray<3> lbfont{};    // rule notes

inline QLabel* Time_Img = nullptr; // the turn clock and its seconds
inline QLabel* Number = nullptr;
inline QLabel* imgword1 = nullptr; // quick-phrase buttons
inline QLabel* imgword2 = nullptr;
inline QLabel* imgLocation = nullptr;
inline QLabel* imgAllCards = nullptr; // the stock of undealt cards
inline QLabel* Bird = nullptr;
inline platform::WebPane* WebBrowser1 = nullptr; // the advertisement pane over Bird
inline QLabel* imgBeishu = nullptr;              // the multiplier plate and its value
inline QLabel* lblBeishu = nullptr;
inline QLabel* Imgwealth = nullptr; // the wealth mark and its value
inline QLabel* lbwealth = nullptr;
inline QLabel* Lbchat = nullptr; // opens the chat history
inline QLineEdit* Chat = nullptr;
inline QLabel* ImgShuffle = nullptr; // the seat-shuffle display
inline QLabel* LblShuffle = nullptr;
inline QTimer* TimerShuffle = nullptr;

// The card picture arrays cardImage0 .. cardImage3, one row per position, 14 elements each.
// The table layout creates the pictures and fills these rows.
inline constexpr int kCardPictureSlots = 14;
inline std::array<std::array<QLabel*, kCardPictureSlots>, 4> cardImage{};

// Shows card picture `index` in element `slot` of the position's card picture array.
// An index that is no card, joker, back or stock picture (above 127, negative, or with low four
// bits 0, 1 or 2 other than 16, 17, 18, 80, 81, 82) minimises the table window and restores the
// lobby instead. A position outside 0..3 or a slot outside 0..13 does nothing.
void setCardPicture(std::int16_t position, std::int16_t slot, std::int16_t index);

// The four captions of the seat-shuffle animation, two to five points; filled at start-up.
inline std::array<QString, 4> shuffleCaptions{};

// Makes element 0 of every array and every single control on the table window, with their
// design pictures, looks and places (scaled by the layout scale). Controls that already exist
// are kept, so a second start-up in one process makes nothing twice.
void createDesignControls();

// Makes the missing elements first..count-1 of a control array, each hidden and with the look,
// picture and size of element 0, as a loaded element of a control array starts.
void createElements(QLabel** elements, std::size_t first, std::size_t count);
template <std::size_t N> void createElements(LabelArray<N>& array, std::size_t first) {
    createElements(array.data(), first, N);
}

// The table window's event watcher of this name: the window takes `watch` and owns it from then
// on, unless it has a watcher of that name already; null then, and `watch` is dropped.
QObject* adoptTableWatch(std::unique_ptr<QObject> watch, const QString& name);

} // namespace vantrel::table
