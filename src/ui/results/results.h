// Settlement and records: the end-of-game report in the settlement window Score ("战绩板"), the
// scoreboard Hero, the records file info.qv that keeps every report since the user sat down, and
// the player information window opened over an avatar.
//
// What others may call:
//   - writeGameRecord / readGameRecord: the settlement, Hero and the record button.
//   - ClearBoards: the leave procedure (names, pictures, lists, the records file).
//   - HideBoards: the hide key. Score(), Hero(), Information(): the windows, children of the table
//     window made on first use.
#pragma once

#include "game/table_state.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vantrel::table {
class TablePresentation;
}

namespace vantrel::ui {
class MainForm;
}

namespace vantrel::results {

// ---- colours --------------------------------------------------------------------------------

// Text colours as blue-green-red integers.
inline constexpr int kRed = 255;
inline constexpr int kGreen = 65280;
inline constexpr int kYellow = 65535;
inline constexpr int kBlack = 0;

// Sets a control's text colour; ForeColour gives it back (black when never set).
void SetForeColour(QWidget* control, int colour);
int ForeColour(const QWidget* control);

// ---- windows ----------------------------------------------------------------------------------

// The settlement window "战绩板". State(0..3): the report list of positions 0..3; State(4..7):
// their final-score lines. Pressing the mouse anywhere on it drags it; Image1 hides it.
class ScoreForm : public QWidget {
public:
    explicit ScoreForm(QWidget* table);
    std::array<QListWidget*, 8> State{};
    std::array<QLabel*, 4> ID{};
    std::array<QLabel*, 4> Tou{};
    QLabel* Image1 = nullptr;
    // Set once the program's folder refused a record; the rest of the stay uses the data folder.
    bool recordsInDataFolder = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The scoreboard: one line per game in Num and in each position's Grade list, running totals.
class HeroForm : public QWidget {
public:
    explicit HeroForm(QWidget* table);
    QListWidget* Num = nullptr;
    std::array<QListWidget*, 4> Grade{};
    std::array<QLabel*, 4> sunScore{};
    std::array<QLabel*, 4> ID{};
    std::array<QLabel*, 4> Tou{};
    QLabel* Image1 = nullptr;
};

// A player's profile: nine captions and the value labels Inf(0..8).
class InformationForm : public QWidget {
public:
    explicit InformationForm(QWidget* table);
    std::array<QLabel*, 9> Inf{};
};

ScoreForm& Score(ui::MainForm& table);
HeroForm& Hero(ui::MainForm& table);
InformationForm& Information(ui::MainForm& table);
bool ScoreLoaded(const ui::MainForm& table);
bool HeroLoaded(const ui::MainForm& table);

// ---- settlement ------------------------------------------------------------------------------

// General decimal form: no grouping, no point for whole numbers, up to 15 significant digits,
// exponent form beyond.
QString FormatAmount(double amount);

// The leading number of a text, 0 when it starts with none (" 12abc" is 12).
double NumberValue(const QString& text);

// Shows avatar picture `avatar` (a number 0..19 as text) on the label; false, with the label
// unchanged, for any other text.
bool ShowAvatar(QLabel* label, const std::string& avatar);

// After each settlement: with VANTREL_SETTLEMENT_PRINT=1 the report goes to standard output as
// the window shows it; VANTREL_SETTLEMENT_SHOT=<file.png> saves a picture of the window.
void PublishSettlement(const table::TablePresentation& table, int game);

// ---- records ----------------------------------------------------------------------------------

// The records file: info.qv in the records folder (platform::ClientFolders: the program's folder
// in a build tree, the per-user data folder when installed), or in the per-user data folder when
// the records folder cannot be written. A file grown past its size limit is moved aside whole to
// info.qv.1 before the next game is written; a game not in info.qv is looked for there.
std::filesystem::path RecordsFile(const ui::MainForm& table);
// False when neither folder took the record.
[[nodiscard]] bool writeGameRecord(ui::MainForm& table, std::int16_t game,
                                   const std::array<game::BoardPlayer, 4>& players);
void readGameRecord(ui::MainForm& table, std::int16_t game);

// ---- information window -----------------------------------------------------------------------

// Mouse over the table avatar Tou(position) of `player`.
void OpenInformation(ui::MainForm& table, int position, const game::PlayerRecord& player);

// ---- the leave paths and the hide key ---------------------------------------------------------

void ClearBoards(ui::MainForm& table);
void HideBoards(const ui::MainForm& table);

} // namespace vantrel::results
