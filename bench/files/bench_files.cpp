// A settlement's record written beside a 30 MB records file, one game shown from a records file at
// its size limit, and the quick phrases read from a 20 MB phrase file. Each first the way it was
// done before (a whole-file rewrite, a whole-file read per key) with the same profile calls, then
// through the client's own procedures.
#include "app/app.h"
#include "platform/platform.h"
#include "profile/profile.h"
#include "ui/chat/chat.h"
#include "ui/results/results.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vantrel;
using Keys = std::vector<std::pair<std::string, std::string>>;

// Sizes in bytes, as 30 << 20 is 31,457,280. The generators below append whole entries until a
// size is reached, so a file ends up to one entry longer.
constexpr qsizetype kLeftRecords = qsizetype(30) << 20;
constexpr qsizetype kFullRecords = qsizetype(4) << 20;
constexpr qsizetype kHugePhrases = qsizetype(20) << 20;

// A file in the program's folder, a temporary folder of this run.
QString InFolder(const char* name) {
    return QString::fromStdString((platform::ProgramDir() / name).string());
}

// Opening for write only truncates, so writing the same name again puts back the starting contents
// whatever a benchmark added.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// Records of games `first`.. of 100-byte lines, up to `size` bytes.
QByteArray Games(int first, qsizetype size) {
    QByteArray bytes;
    const QByteArray line(100, 'x');
    // The size is tested before each append, so the last game is always whole. Game 2 takes 143
    // bytes: 11 for the section line, 14 for the first key and 118 for the long one.
    for (int game = first; bytes.size() < size; ++game)
        bytes += "[juNum:" + QByteArray::number(game) +
                 "]\r\ncount( 0 )=1\r\ncount( 0 )( 0 )=" + line + "\r\n";
    return bytes;
}

// About the keys of one settlement report.
Keys Report() {
    Keys keys;
    // Twelve keys to a group keeps all 100 distinct: k = 99 gives "count( 8 )( 3 )".
    for (int k = 0; k < 100; ++k)
        keys.emplace_back("count( " + std::to_string(k / 12) + " )( " + std::to_string(k % 12) +
                              " )",
                          "剩余牌数：13张");
    return keys;
}

profile::classIniFile Ini(const char* name) {
    profile::classIniFile ini;
    ini.INIFileName = InFolder(name).toStdString();
    return ini;
}

void BM_RecordWriteBefore(benchmark::State& state) {
    const Keys keys = Report();
    // Rebuilt untimed for every iteration: the games start at 2, so each timed write adds section
    // juNum:1 to a file that lacks it.
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(InFolder("before.qv"), Games(2, kLeftRecords));
        state.ResumeTiming();
        Ini("before.qv").WriteIniKeys("juNum:1", keys);
    }
}
// A fixed count, since the library would otherwise choose one from the timed part alone and repeat
// the costly untimed rebuild as often.
BENCHMARK(BM_RecordWriteBefore)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_RecordWrite(benchmark::State& state) {
    app::TableWindowHost host;
    ui::MainForm window(host);
    for (auto _ : state) {
        state.PauseTiming();
        WriteFile(InFolder("info.qv"), Games(2, kLeftRecords));
        state.ResumeTiming();
        benchmark::DoNotOptimize(results::writeGameRecord(window, 1, {}));
    }
}
BENCHMARK(BM_RecordWrite)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ShowGameBefore(benchmark::State& state) {
    const Keys keys = Report();
    WriteFile(InFolder("before.qv"), Games(2, kFullRecords));
    Ini("before.qv").WriteIniKeys("juNum:1", keys);
    const profile::classIniFile ini = Ini("before.qv");
    // One iteration looks up 100 keys with a call each. At a whole-file read per call, that is
    // about 400 MiB from a 4 MiB file.
    for (auto _ : state)
        for (const auto& [key, value] : keys)
            benchmark::DoNotOptimize(ini.GetIniKey("juNum:1", key));
}
BENCHMARK(BM_ShowGameBefore)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ShowGame(benchmark::State& state) {
    app::TableWindowHost host;
    ui::MainForm window(host);
    // Stops 64 KiB short of the full size, at 4,128,768 bytes, to leave room for the record of
    // game 1 added next.
    WriteFile(InFolder("info.qv"), Games(2, kFullRecords - (64 << 10)));
    // After this error the loop below runs no iteration, so a missing record is never timed as a
    // shown one.
    if (!results::writeGameRecord(window, 1, {})) state.SkipWithError("the record was not written");
    for (auto _ : state)
        results::readGameRecord(window, 1);
}
BENCHMARK(BM_ShowGame)->Unit(benchmark::kMillisecond);

QByteArray HugePhraseFile() {
    QByteArray bytes = "[chat]\r\nnum=8\r\n";
    for (int i = 1; i <= 8; ++i)
        bytes += QByteArray::number(i) + "=phrase " + QByteArray::number(i) + "\r\n";
    // The phrases come first and 102-byte filler lines follow in the same section, so a reader
    // that goes on to the end passes the whole 20 MiB.
    const QByteArray filler = "key=" + QByteArray(96, 'x') + "\r\n";
    while (bytes.size() < kHugePhrases)
        bytes += filler;
    return bytes;
}

void BM_PhrasesBefore(benchmark::State& state) {
    WriteFile(InFolder("chat.txt"), HugePhraseFile());
    const profile::classIniFile ini = Ini("chat.txt");
    for (auto _ : state)
        for (const char* section : chat::kPhraseSections) {
            // A count of 8 means nine lookups for the section. A value that is not a number gives
            // 0, leaving just the lookup of the count.
            const int count = std::atoi(ini.GetIniKey(section, "num").c_str());
            for (int i = 1; i <= count; ++i)
                benchmark::DoNotOptimize(ini.GetIniKey(section, std::to_string(i)));
        }
}
BENCHMARK(BM_PhrasesBefore)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Phrases(benchmark::State& state) {
    WriteFile(InFolder("chat.txt"), HugePhraseFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(chat::ReadPhraseLists(InFolder("chat.txt").toStdString()));
}
BENCHMARK(BM_Phrases)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QTemporaryDir folder;
    // Set before any benchmark runs, because the benchmarks build their paths from the program
    // folder. The temporary folder lasts until main returns, then goes with its files.
    qputenv("VANTREL_PROGRAM_DIR", folder.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
