// The table chat's windows: the chat history Talk, the quick-phrase dialog huifu with its two
// lists of phrases from "chat.txt" in the program's folder, the ticker of received lines in
// Sysmsg(0..1) and the chat button's two pictures. What a line says, the flood gate and private
// talk are the game session's; the table view wires the input box and the clicks to it.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel::table {
class TablePresentation;
}

namespace vantrel::ui {
class MainForm;
}

namespace vantrel::chat {

// ---- state ------------------------------------------------------------------------------------

inline constexpr int kHistoryLimit = 100;  // more lines than this are cleared at a key press
inline constexpr int kHistoryColumns = 44; // a history piece closes at this many columns
inline constexpr int kTickerCharacters = 45;
inline constexpr int kMaxPhrases = 256; // more in "num" are not read
// Two lists of kMaxPhrases phrases as long as a chat line (200 bytes) take some 100 KB; the phrase
// file is read no further than this, however big it is.
inline constexpr std::size_t kPhraseFileBytes = 256 << 10;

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

// The quick phrases: a click on one sends it (the table view listens). Both lists are read from
// the phrase file once, when the dialog is loaded.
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
TalkForm& Talk(ui::MainForm& window);
HuifuForm& huifu(ui::MainForm& window);
bool TalkLoaded(const ui::MainForm& window);
bool HuifuLoaded(const ui::MainForm& window);

// ---- procedures -------------------------------------------------------------------------------

// The dialogs.
// The history opens where it hides none of the table's own-turn controls.
void ToggleTalk(table::TablePresentation& table); // Lbchat and the chat button
void ShowTalk(table::TablePresentation& table);   // Alt then C on the table picture
void HideTalk(ui::MainForm& window);
void HideHuifu(ui::MainForm& window);
// A click on imgword1 (kTextPhrases) or imgword2 (kVoicePhrases): its list, in the dialog that
// opens when hidden.
void OpenQuickPhrases(table::TablePresentation& table, int list);
void ClearChatHistory(ui::MainForm& window);
// The hover pictures of the quick-phrase buttons, kept in the table's phraseHover.
void OnPhraseButtonHover(table::TablePresentation& table, int button); // 0 imgword1, 1 imgword2
void ClearPhraseButtonHover(table::TablePresentation& table);          // the mouse over imgLocation
void ShowChatButton(const table::TablePresentation& table, bool highlighted); // AnNiu(1), blinking

// One line at the bottom of the two-line ticker.
void AddTickerLine(ui::MainForm& window, const QString& line);
// One line into the history, wrapped, scrolled to the end.
void AddHistoryLine(ui::MainForm& window, const QString& line);

// Both phrase lists (kTextPhrases, kVoicePhrases) in one read of the phrase file: each section's
// "num" phrases; none when the file is missing, "num" is no number, or is not positive.
std::array<QStringList, 2> ReadPhraseLists(const std::string& path);

// The history pieces of one line: 1 column per single-byte character, 2 per double-byte one;
// a piece closes once it has reached kHistoryColumns; pieces after the first start with a space.
QStringList WrapForHistory(const QString& line);

} // namespace vantrel::chat
