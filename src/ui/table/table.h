// The table presentation: the table window's controls that the game uses, their layout for the
// 1024 x 768 design surface (scaled by the window's layout scale on a reduced screen), the table
// reset, and the cards on the table as the game deals and reports them: the own hand and the
// others' card-back fans, the stock, the plays of the other seats with their wild-card frames, the
// multiplier, the one-card alarm, the previous-round view and the seat-shuffle animation; with the
// own play's two small windows, the chooser frmSelect and the rule notice ChuPai.
//
// One presentation belongs to one table window: it makes its controls as children of the window,
// which owns them, and must not outlive it. The cards themselves are the game's: the procedures
// here only show them. The own play is laid on the table by the view, which writes currentPlay of
// position 0 itself.
#pragma once

#include "game/table_state.h"
#include "platform/platform.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "ui/sound/sound.h"
#include "ui/table/select_form.h"
#include "ui/widgets/image_catalogue.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel::ui {
class MainForm;
}

namespace vantrel::table {

template <std::size_t N> using LabelArray = std::array<QLabel*, N>;

// Size of the card-back fan of 1 to 20 cards on the current scale; entry k - 1 for k cards.
struct FanSize {
    std::int16_t height = 0;
    std::int16_t width = 0;
};
inline constexpr int kFanSizes = 20;

// The picture slots of one position's play, in play order.
inline constexpr int kPlaySlots = 28;
struct PlaySlots {
    std::array<std::int16_t, kPlaySlots> slots{};
    std::int16_t count = 0;
};

// The wild-card frames imgLzkuang a position uses; numbers keep rising through a game.
inline constexpr int kWildFrameEntries = 7;
struct WildFrameList {
    std::array<std::int16_t, kWildFrameEntries> frames{};
    std::int16_t count = 0;
};

// Where each position's plays and hand are laid out on the current scale; set by the table reset.
struct SeatAnchors {
    std::int16_t playX = 0;
    std::int16_t playY = 0;
    std::int16_t handX = 0;
    std::int16_t handY = 0;
};

// The card picture arrays cardImage0 .. cardImage3 hold this many elements each.
inline constexpr int kCardPictureSlots = 14;

// The catalogue's picture index of a card: 16 x suit index + rank. A card whose face this table
// is not shown (code 0: the cards of the seat a spectator watches from) shows the card back.
inline constexpr int kCardBackPicture = 18;
int cardPictureIndex(rules::CardCode card);
// A wild-card frame over the played card at `card`, with the rank the card stands for written
// where the next card leaves it in view (nothing for 0, a rocket's cards).
void showWildFrame(QLabel* frame, const QRect& card, int standsFor);

class TablePresentation {
public:
    TablePresentation(ui::MainForm& form, sound::SoundChannel& sound);
    ~TablePresentation();
    TablePresentation(const TablePresentation&) = delete;
    TablePresentation& operator=(const TablePresentation&) = delete;

    ui::MainForm& form() const { return form_; }
    // The picture ids for the window's layout scale.
    const ScaledPictureIds& pictureIds() const;
    // The table's sounds: its deal and plays, and the view's effects and voices.
    sound::SoundChannel& sound() const { return sound_; }

    // ---- the controls, by their design names -------------------------------------------------
    // Element 0 of each array and the single controls belong to the window's design and are made
    // by createDesignControls; the table layout adds the further elements. All of them are
    // children of the table window, which owns them: the pointers here only name them.
    LabelArray<6> imgLzkuang{}; // wild-card frames
    LabelArray<4> Tou{};        // avatars, by position
    LabelArray<9> AnNiu{};      // table buttons
    LabelArray<4> Nid{};        // name, money and level labels, by position
    LabelArray<4> Cash{};
    LabelArray<4> Level{};
    LabelArray<6> Operation{}; // play, hint, pass, arrange, previous round, restore
    LabelArray<3> shanImage{}; // card-back fans of positions 1, 2, 3
    LabelArray<7> Speak{};     // bubbles: 0..3 by position, 4..6 one-card alarms of 1..3
    LabelArray<4> OK{};        // ready marks, by position
    LabelArray<3> lbfont{};    // rule notes
    // The card picture arrays, one row per position.
    std::array<std::array<QLabel*, kCardPictureSlots>, 4> cardImage{};

    QLabel* Time_Img = nullptr; // the turn clock and its seconds
    QLabel* Number = nullptr;
    QLabel* imgword1 = nullptr; // quick-phrase buttons
    QLabel* imgword2 = nullptr;
    QLabel* imgLocation = nullptr;
    QLabel* imgAllCards = nullptr; // the stock of undealt cards
    QLabel* Bird = nullptr;
    platform::WebPane* WebBrowser1 = nullptr; // the advertisement pane over Bird
    QLabel* imgBeishu = nullptr;              // the multiplier plate and its value
    QLabel* lblBeishu = nullptr;
    QLabel* Imgwealth = nullptr; // the wealth mark and its value
    QLabel* lbwealth = nullptr;
    QLabel* Lbchat = nullptr; // opens the chat history
    QLineEdit* Chat = nullptr;
    QLabel* ImgShuffle = nullptr; // the seat-shuffle display
    QLabel* LblShuffle = nullptr;
    QTimer* TimerShuffle = nullptr;

    // The own play's windows, children of the table window: the chooser, made and closed by the
    // view, and the rule notice, made on first use.
    QPointer<SelectForm> frmSelect;
    QPointer<RuleNotice> ChuPai;

    // ---- layout -------------------------------------------------------------------------------
    std::array<FanSize, kFanSizes> fanSizes{};
    // Top of the own card row; a card raised above it is selected.
    std::int16_t ownRowTop = 0;
    // The wealth mark and label stand at top (617 - wealthBase) x layoutScaleY.
    float wealthBase = 100.0F;
    std::array<SeatAnchors, 4> anchors{};

    // ---- marks of the table buttons (the view keeps them) ------------------------------------
    std::array<bool, 9> buttonPressed{};  // AnNiu(0..8)
    std::array<bool, 9> buttonHover{};    // AnNiu(0..8)
    std::array<bool, 6> operationHover{}; // Operation(0..5)
    std::array<bool, 2> phraseHover{};    // imgword1, imgword2 show their hover pictures

    // ---- the web panes ------------------------------------------------------------------------
    // Set when a pane's page failed; that pane stays hidden for the rest of the run.
    bool birdPaneFailed = false;   // WebBrowser1
    bool advertPaneFailed = false; // WebBrowser2

    // ---- played cards on the table ------------------------------------------------------------
    std::array<PlaySlots, 4> currentPlay{};
    std::array<PlaySlots, 4> formerPlay{}; // the play before, for the previous-round view
    std::array<WildFrameList, 4> wildFrames{};
    std::array<std::int16_t, 4> playBase{}; // first free slot of each other position
    std::int16_t lastBubblePos = 0;         // position whose bubble was shown last
    std::int32_t tableMultiplier = 1;       // the value lblBeishu shows
    // False while the previous-round view shows the former plays.
    bool formerShown = true;
    // Index of the next caption of the seat-shuffle animation, and the four captions, two to
    // five points.
    std::int16_t shuffleStep = 0;
    std::array<QString, 4> shuffleCaptions{};

    // ---- start-up -----------------------------------------------------------------------------
    // The per-run state of the presentation back to its first values.
    void ResetTablePresentation();
    // The picture catalogue, the window's looks, the controls and the seat panels' layout.
    void BuildTable();
    // Makes element 0 of every array and every single control on the table window, with their
    // design pictures, looks and places (scaled by the layout scale).
    void createDesignControls();
    // Makes the missing elements first..count-1 of a control array, each hidden and with the
    // look, picture and size of element 0, as a loaded element of a control array starts.
    void createElements(QLabel** elements, std::size_t first, std::size_t count);
    template <std::size_t N> void createElements(LabelArray<N>& array, std::size_t first) {
        createElements(array.data(), first, N);
    }
    void layoutSeatPanels();
    // Once the window is shown.
    void layoutTableArea();
    // The table window's event watcher of this name: the window takes `watch` and owns it from
    // then on, unless it has a watcher of that name already; null then, and `watch` is dropped.
    QObject* adoptTableWatch(std::unique_ptr<QObject> watch, const QString& name);

    // ---- the table ----------------------------------------------------------------------------
    // Before each deal and on every leave path.
    void resetTable();
    // Shows card picture `index` in element `slot` of the position's card picture array. An
    // index that is no card, joker, back or stock picture minimises the table window and hands
    // the player back to the lobby instead. A position outside 0..3 or a slot outside 0..13 does
    // nothing.
    void setCardPicture(std::int16_t position, std::int16_t slot, std::int16_t index);
    // Lays out a position's cards face up where that seat's plays lie: another seat's (1, 2 or
    // 3), or position 0's when a spectator watches from it.
    void arrangeOtherHand(int position, const game::SeatRecord& seat);
    // Shows the card-back fan of position 1, 2 or 3 for `cards` cards: at full scale the fan
    // keeps its picture's size, on a reduced screen it is stretched to fanSizes. No cards hides
    // it.
    void showFan(int position, int cards);
    // Left of the first card of a row of `count` cards centred on anchorX: the row's half width
    // is that of a full-size own row, (0.11 x count + 0.39) card widths of 90 design pixels.
    double cardRowStart(std::int16_t anchorX, int count) const;

    // ---- the deal -----------------------------------------------------------------------------
    // A deal step: the own row laid out again when the own seat received cards, the fans of the
    // others that did, and with a deal that came in a report the stock that is left.
    void showDeal(const game::TableState& state, const std::array<bool, 4>& receivers,
                  bool fromReport, bool firstStep);
    // The own hand's pictures, every card at its place in the row, lowered.
    void layOutOwnHand(const game::SeatRecord& own);

    // ---- plays --------------------------------------------------------------------------------
    // Hides the pictures of a position's play and the wild-card frames the position uses.
    void hidePlay(int position, const PlaySlots& play);
    void hideWildFrames(int position);
    // The own turn comes: the own play of the last round becomes the former one, off the table.
    void closeOwnTrick();
    // Cards played: sounds, and for another position its play on the table with the cards its
    // hand has left; `player` is the one who played.
    void showPlay(int position, int kind, const std::vector<wire::CardWord>& cards, int cardsLeft,
                  const game::PlayerRecord& player);
    // lblBeishu shows the table's multiplier, its font shrinking with the digits.
    void showMultiplier(std::int32_t multiplier);
    // A position's play and its wild-card frames brought in front of the position's fan again.
    void raiseShownPlay(int position);
    // The previous-round view: the former plays in place of the current ones for 3 seconds.
    void showFormerPlays();
    // The Timerformer event: the current plays back on show.
    void restoreCurrentPlays();
    // The one-shot 3000-ms timer of the previous-round view; its event is restoreCurrentPlays.
    QTimer* Timerformer();
    // The previous-round view and the shuffle captions back to their first state.
    void ResetPlayDisplay();

    // ---- clock and seat shuffle ---------------------------------------------------------------
    // Number shows `seconds` in a colour given as a blue-green-red value (255 red, 65280 green,
    // 0 black); Number and Time_Img in front.
    void showClock(int seconds, int colour);
    // ImgShuffle and LblShuffle in front with the first caption, TimerShuffle running, and the
    // advertisement pane in front with `address`.
    void StartShuffleDisplay(const QString& address);
    // The display taken down: timer stopped, picture, caption and pane hidden.
    void StopShuffleDisplay();
    // The advertisement pane of the seat shuffle, made on first use; the page it should show is
    // its "address" property.
    platform::WebPane* WebBrowser2();
    // Once, after the controls are made: the advertisement pane's page notifications.
    void watchBirdPane();

    // ---- the rules and the rule notice --------------------------------------------------------
    // The game's information page on the platform's web site.
    QString gameInfoAddress() const;
    // The rules button: the rule book in a window over the table, showing the information page
    // once the site answers, and the rule book that comes with the program when it does not. A
    // click while the rule book is shown puts it away.
    void openGameInfo();
    // The rule book window once shown; null before.
    QWidget* ruleBook() const;
    // "不符合规则！" followed by `reason` (the rules' words, or empty) on one line.
    void showRuleNotice(const QString& reason);
    void hideRuleNotice();

private:
    // The table window owns its controls (Qt parent); the module only keeps their names.
    template <typename Widget> Widget* makeOnTable(const QString& name);
    int scaledX(double design);
    int scaledY(double design);
    // An image control: shows a picture, stretched or at the picture's own size.
    QLabel* makeImage(QLabel*& control, const QString& name, bool stretch);
    // A caption label of the table: light text with a dark outline-like shadow on the felt.
    QLabel* makeCaption(QLabel*& control, const QString& name, const QString& colour, int pointSize,
                        bool bold, Qt::Alignment alignment);
    void makeSeatPanelModels();
    void makeSingleControls();
    // Places the window's design gives controls that no layout step moves: the multiplier plate
    // above the wealth mark on the left, the shuffle display next to it.
    void placeDesignControls();
    int sx(double design);
    int sy(double design);
    bool reducedScreen();
    void place(QWidget* control, double left, double top);
    void place(QWidget* control, double left, double top, double width, double height);
    void layOutAvatars();
    void layOutTableButtons();
    void layOutPanelLabels();
    void layOutLocationStrip();
    void layOutReadyMarks();
    void layOutClock();
    void layOutOperationButtons();
    void createCardPictures();
    void layOutFans();
    void layOutBubbles();
    void layOutMessagesAndChat();
    void layOutBird();
    void layOutRuleNotes();
    void layOutWealth();
    void bringLocationStripToFront();
    // The stock shrinks with the draws; its count comes with the PlayReport that deals them.
    void showStock(int stock);
    void stepShuffleCaption();
    // The position's last play becomes its former play, off the table.
    void clearPlayArea(int position);
    void placeWildFrame(int position, const QRect& card, int standsFor);
    void layOutPlay(int position, const std::vector<wire::CardWord>& cards, int kind);
    void showHandLeft(int position, int left);
    // The pictures and looks of the window's own controls. On a reduced screen the table picture
    // is the small one, which start-up copies from Pic2 (Pic2 itself stays hidden).
    void dressWindow();
    void showBirdPane();
    void showAdvertPane(platform::WebPane& pane);
    void showRuleBook();
    ui::MainForm& form_;
    sound::SoundChannel& sound_;
    // Which current pictures were on show when the previous-round view began.
    std::array<std::array<bool, kPlaySlots>, 4> shownBeforeView_{};
    QPointer<QTimer> timerFormer_;
    QPointer<platform::WebPane> webBrowser2_;
};

} // namespace vantrel::table
