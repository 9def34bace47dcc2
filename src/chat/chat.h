// The table chat: the input box Chat with its word filter and flood gate, private lines to one
// player chosen by a click on an avatar, the quick-phrase dialog huifu with its two lists of
// phrases from "chat.txt" in the program's folder, and the display of received lines in the ticker
// Sysmsg(0..1), in the history list of the Talk dialog and by the blinking chat button.
//
// What others may call:
//   - Install: once before start-up, after table::Install; gives start-up, the tick, the table
//     and the dispatcher their chat procedures (app/forward.h, table hooks, the ChatLine
//     handler) and, once the table area is laid out, watches Chat, Lbchat, the avatars and the
//     quick-phrase buttons.
//   - ShowChatLine: the display of one received ChatLine frame.
//   - SendChatInput, OnChatEnter, ToggleTalk, ShowTalk, OpenQuickPhrases, OnAvatarClick: what the
//     clicks and keys do, for callers that act as one would.
//   - the line-building procedures below: pure, for the tests and for any caller.
#pragma once

#include "protocol/table_state.h"
#include "protocol/wire/server_messages.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::chat {

// ---- state ------------------------------------------------------------------------------------

inline constexpr int kGateMilliseconds = 800;
inline constexpr int kHistoryLimit = 100;  // more lines than this are cleared at a key press
inline constexpr int kHistoryColumns = 44; // a history piece closes at this many columns
inline constexpr int kTickerCharacters = 45;
inline constexpr int kMaxPhrases = 256; // more in "num" are not read
// Two lists of kMaxPhrases phrases as long as a chat line (200 bytes) take some 100 KB; the phrase
// file is read no further than this, however big it is.
inline constexpr std::size_t kPhraseFileBytes = 256 << 10;

// Whom the input box talks to: everybody, or the player a click on an avatar named.
struct PrivateMode {
    QString prefix;          // "你对" + nickname + "说 ："; empty when talking to all
    std::int16_t target = 0; // the addressee's seat code; 0 when talking to all
};

inline bool chatGate = true; // a line may be sent on Enter
inline PrivateMode privateMode;
inline std::array<bool, 2> phraseHover{}; // imgword1, imgword2 show their hover pictures

// Reopens the gate 800 ms after an accepted Enter; made at start-up, a child of the table window.
inline QPointer<QTimer> TimerChat;

// ---- the dialogs ------------------------------------------------------------------------------

// The chat history: a topmost tool window over the table.
class TalkForm : public QWidget {
public:
    explicit TalkForm(QWidget* table);

    QLabel Label1{this};     // hides the dialog
    QListWidget Text1{this}; // the history

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool altMark_ = false; // Alt then C in the history hides the dialog
};

// The two phrase lists, one per quick-phrase button: imgword1 "快捷短语" opens the everyday
// phrases of section "chat", imgword2 "语音短语" the phrases the server speaks, section "voice".
enum PhraseList : int { kTextPhrases = 0, kVoicePhrases = 1 };
inline constexpr std::array<const char*, 2> kPhraseSections = {"chat", "voice"};

// The quick phrases: a click sends one. Both lists are read from the phrase file once, when the
// dialog is loaded.
class HuifuForm : public QWidget {
public:
    explicit HuifuForm(QWidget* table);

    // List1 shows the phrases of `list` under its caption.
    void ShowList(int list);
    int ShownList() const { return shown_; }

    QLabel Caption{this};    // the list's name and how to send
    QLabel Label1{this};     // hides the dialog
    QListWidget List1{this}; // the phrases of the list shown

private:
    std::array<QStringList, 2> phrases_;
    int shown_ = kTextPhrases;
};

// Created on first use, as children of the table window, and gone with it.
TalkForm& Talk();
HuifuForm& huifu();
bool TalkLoaded();
bool HuifuLoaded();

// ---- procedures -------------------------------------------------------------------------------

void Install();

// The input box.
void OnChatEnter();   // Enter: the flood gate, then the send
void SendChatInput(); // the send button: no gate; the input is cleared at once
// Backspace, before the box changes its text; true when it took the whole prefix away, so the
// key itself must do nothing more.
bool OnChatBackspace();
void OnTimerChat(); // TimerChat's tick: the gate opens
void OnAvatarClick(int position);

// The dialogs.
void ToggleTalk(); // Lbchat and the chat button
void ShowTalk();   // Alt then C on the table picture
void HideTalk();
void HideHuifu();
// A click on imgword1 (kTextPhrases) or imgword2 (kVoicePhrases): its list, in the dialog that
// opens when hidden.
void OpenQuickPhrases(int list);
void SendQuickPhrase(int row); // a click on List1(row)
void ClearChatHistory();
void OnPhraseButtonHover(int button);  // 0 imgword1, 1 imgword2
void ClearPhraseButtonHover();         // the mouse over imgLocation
void ShowChatButton(bool highlighted); // AnNiu(1) during the blink

// The display of one received chat line (command 19).
void ShowChatLine(const wire::Frame& frame);
// One line at the bottom of the two-line ticker.
void AddTickerLine(const QString& line);
// One line into the history, wrapped, scrolled to the end.
void AddHistoryLine(const QString& line);

// Both phrase lists (kTextPhrases, kVoicePhrases) in one read of the phrase file: each section's
// "num" phrases; none when the file is missing, "num" is no number, or is not positive.
std::array<QStringList, 2> ReadPhraseLists(const std::string& path);

// ---- line building (no widgets) ---------------------------------------------------------------

// Every occurrence of each filter word removed, the words taken in their fixed order.
QString FilterChat(const QString& text);

// The history pieces of one line: 1 column per single-byte character, 2 per double-byte one;
// a piece closes once it has reached kHistoryColumns; pieces after the first start with a space.
QStringList WrapForHistory(const QString& line);

// A line ready for the chat frame: its text and the byte-11 addressee.
struct Outgoing {
    QString text;
    std::uint8_t target = 0;
};

// The text the input box sends: nothing when the input is empty or only the prefix.
std::optional<Outgoing> ComposeLine(const QString& input, const PrivateMode& mode,
                                    const QString& ownName);
// A quick phrase, private when the input still holds the prefix.
Outgoing ComposePhrase(const QString& phrase, const QString& input, const PrivateMode& mode,
                       const QString& ownName);

// The prefix that addresses a player.
QString PrivatePrefix(const QString& nickname);
// The input after an avatar click: the new prefix and whatever followed the old one.
QString RetargetInput(const QString& input, const QString& oldPrefix, const QString& newPrefix);

// How a received line is shown.
struct IncomingLine {
    QString text;         // filtered unless a notice
    bool notice = false;  // no sender: no voice, no filter, no blink
    bool fromOwn = false; // sent by the own seat
    int senderPosition = 0;
};
IncomingLine BuildIncomingLine(const wire::ChatLine& line, const protocol::TableState& table);

// The quick-phrase voice file name of a line from the player at `position`; nothing when the
// line is no quick phrase or its code makes no plain file name.
std::optional<QString> PhraseVoiceFile(const wire::ChatLine& line,
                                       const protocol::PlayerRecord& sender);

} // namespace vantrel::chat
