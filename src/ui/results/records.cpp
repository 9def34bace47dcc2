#include "platform/platform.h"
#include "profile/profile.h"
#include "ui/results/results.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/main_form.h"

#include <QFileInfo>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vantrel::results {

namespace {

constexpr char kRecordsName[] = "info.qv";
// A game's report takes about 3 KB, so a file of this size holds some 1300 games: more than any
// stay at one table, so a stay's records normally stay in one file. A bigger file (one left
// behind by earlier runs) is moved aside whole to "info.qv.1" before the next write, so a write
// copies and a read scans at most this much.
constexpr std::uintmax_t kRecordsLimit = std::uintmax_t(4) << 20;
// A count read from the file that is larger than any report is not believed.
constexpr int kMostLines = 1000;

std::filesystem::path MadeUserDataFolder(const platform::ClientFolders& folders) {
    std::error_code ignored;
    std::filesystem::create_directories(folders.userData, ignored);
    return folders.userData;
}

profile::classIniFile Ini(const std::filesystem::path& file) {
    profile::classIniFile ini;
    ini.INIFileName = file.string();
    return ini;
}

std::filesystem::path MovedAside(std::filesystem::path file) {
    return file += ".1";
}

// A link in the file's place is no records file of ours: the write replaces it and it is never
// moved, so nothing outside the folder is touched.
void MoveAsideWhenFull(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size < kRecordsLimit) return;
    std::filesystem::rename(file, MovedAside(file), error);
}

bool WriteRecord(const ui::MainForm& table, const std::string& section,
                 const std::vector<std::pair<std::string, std::string>>& keys) {
    const std::filesystem::path file = RecordsFile(table);
    MoveAsideWhenFull(file);
    return Ini(file).WriteIniSection(section, keys);
}

// The game's section in one read of the file; a game of this stay may have been moved aside with
// a full file.
profile::IniSections ReadRecord(const ui::MainForm& table, const std::string& section) {
    const std::filesystem::path file = RecordsFile(table);
    profile::IniSections read = Ini(file).ReadSections({section});
    return read.HasSection(section) ? read : Ini(MovedAside(file)).ReadSections({section});
}

std::string Section(std::int16_t game) {
    return "juNum:" + std::to_string(game);
}
std::string Index(int i) {
    return "( " + std::to_string(i) + " )";
}
std::string NameKey(int i) {
    return "name" + Index(i);
}
std::string AvatarKey(int i) {
    return "PicIndex" + Index(i);
}
std::string CountKey(int j) {
    return "count" + Index(j);
}
std::string LineKey(int j, int k) {
    return CountKey(j) + Index(k);
}
std::string IdColourKey(int k) {
    return CountKey(k) + "ID ForeColor";
}
std::string StateColourKey(int k) {
    return CountKey(k) + "State ForeColor";
}

std::vector<std::pair<std::string, std::string>>
ScoreContent(const ScoreForm& score, const std::array<game::BoardPlayer, 4>& players) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i = 0; i < 4; ++i) {
        const game::BoardPlayer& player = players[std::size_t(i)];
        keys.emplace_back(NameKey(i), player.name);
        keys.emplace_back(AvatarKey(i), player.avatar);
    }
    for (int j = 0; j < 8; ++j) {
        const QListWidget& list = *score.State[std::size_t(j)];
        keys.emplace_back(CountKey(j), std::to_string(list.count()));
        for (int k = 0; k < list.count(); ++k)
            keys.emplace_back(LineKey(j, k), list.item(k)->text().toStdString());
    }
    for (int k = 0; k < 4; ++k) {
        keys.emplace_back(IdColourKey(k), std::to_string(ForeColour(score.ID[std::size_t(k)])));
        keys.emplace_back(StateColourKey(k),
                          std::to_string(ForeColour(score.State[std::size_t(k)])));
    }
    return keys;
}

void SetLineCount(QListWidget& list, int count) {
    while (list.count() > count)
        std::unique_ptr<QListWidgetItem>(list.takeItem(list.count() - 1));
    while (list.count() < count)
        list.addItem(QStringLiteral(" "));
}

} // namespace

std::filesystem::path RecordsFile(const ui::MainForm& table) {
    const ScoreForm* score = ui::childWindow<ScoreForm>(table);
    const platform::ClientFolders folders = platform::ThisClientsFolders();
    if ((score == nullptr || !score->recordsInDataFolder) &&
        QFileInfo(QString::fromStdString(folders.records.string())).isWritable())
        return folders.records / kRecordsName;
    return MadeUserDataFolder(folders) / kRecordsName;
}

bool writeGameRecord(ui::MainForm& table, std::int16_t game,
                     const std::array<game::BoardPlayer, 4>& players) {
    const auto keys = ScoreContent(Score(table), players);
    if (WriteRecord(table, Section(game), keys)) return true;
    // The program's folder took nothing: keep this and the later records in the data folder.
    Score(table).recordsInDataFolder = true;
    return WriteRecord(table, Section(game), keys);
}

void readGameRecord(ui::MainForm& table, std::int16_t game) {
    if (game == 0) return;
    const std::string section = Section(game);
    const profile::IniSections ini = ReadRecord(table, section);
    ScoreForm& score = Score(table);
    for (int i = 0; i < 4; ++i) {
        score.ID[std::size_t(i)]->setText(
            QString::fromStdString(ini.GetIniKey(section, NameKey(i))));
        const std::string avatar = ini.GetIniKey(section, AvatarKey(i));
        if (!avatar.empty()) ShowAvatar(score.Tou[std::size_t(i)], avatar);
    }
    for (int j = 0; j < 8; ++j) {
        const std::string count = ini.GetIniKey(section, CountKey(j));
        if (count.empty()) return;
        const double value = std::trunc(NumberValue(QString::fromStdString(count)));
        const int lines = value < 0 ? 0 : value > kMostLines ? kMostLines : int(value);
        QListWidget& list = *score.State[std::size_t(j)];
        SetLineCount(list, lines);
        for (int k = 0; k < lines; ++k) {
            const std::string line = ini.GetIniKey(section, LineKey(j, k));
            list.item(k)->setText(line.empty() ? QStringLiteral(" ")
                                               : QString::fromStdString(line));
        }
    }
    for (int k = 0; k < 4; ++k) {
        const auto colour = [&](const std::string& key) {
            return int(
                std::lround(NumberValue(QString::fromStdString(ini.GetIniKey(section, key)))));
        };
        SetForeColour(score.ID[std::size_t(k)], colour(IdColourKey(k)));
        SetForeColour(score.State[std::size_t(k)], colour(StateColourKey(k)));
    }
}

void ClearBoards(ui::MainForm& table) {
    if (ScoreLoaded(table)) {
        ScoreForm& score = Score(table);
        for (std::size_t p = 0; p < 4; ++p) {
            score.ID[p]->clear();
            score.Tou[p]->clear();
        }
        for (QListWidget* list : score.State)
            list->clear();
    }
    if (HeroLoaded(table)) {
        HeroForm& hero = Hero(table);
        hero.Num->clear();
        for (std::size_t p = 0; p < 4; ++p) {
            hero.ID[p]->clear();
            hero.Tou[p]->clear();
            hero.Grade[p]->clear();
            hero.sunScore[p]->hide();
        }
    }
    std::error_code ignored;
    const platform::ClientFolders folders = platform::ThisClientsFolders();
    std::filesystem::remove(folders.records / kRecordsName, ignored);
    std::filesystem::remove(folders.userData / kRecordsName, ignored);
    // A file moved aside stays: it may hold the records of earlier runs.
    if (ScoreForm* score = ui::childWindow<ScoreForm>(table)) score->recordsInDataFolder = false;
}

} // namespace vantrel::results
