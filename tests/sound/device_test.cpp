// The Qt Multimedia device on this machine, and the sound files the build writes beside bin/.
#include "app/app.h"
#include "net_support.h"
#include "sound_fixture.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

namespace vantrel::testing {
namespace {

// Counts the messages Qt writes while a test runs.
int messagesSeen = 0;
// The counter is shared by the file, so a test sets it to zero before installing this handler.
// While it is installed, Qt's messages are only counted and not printed.
void CountMessage(QtMsgType, const QMessageLogContext&, const QString&) {
    ++messagesSeen;
}

TEST(QtSoundDevice, OpensOnlyWhereThereIsAnAudioOutputAndSaysNothingOtherwise) {
    messagesSeen = 0;
    // The handler is swapped in for the open call alone and the previous one goes back before the
    // expectations, so Qt messages from later code neither reach the counter nor vanish from the
    // test output.
    const QtMessageHandler previous = qInstallMessageHandler(CountMessage);
    const std::unique_ptr<sound::SoundDevice> device = sound::OpenQtSoundDevice();
    qInstallMessageHandler(previous);
    EXPECT_EQ(messagesSeen, 0);
    // Comparing the two booleans checks both directions: no outputs must give a null device, and
    // one or more outputs must give a real one.
    EXPECT_EQ(device == nullptr, QMediaDevices::audioOutputs().isEmpty());
}

TEST(QtSoundDevice, AMissingModuleLeavesTheClientSilent) {
    const QTemporaryDir empty;
    // The fresh folder holds no module, so the open call has to come back with null. The variable
    // is set around that call only, because it belongs to the whole process and later tests would
    // otherwise look in a folder that is gone.
    qputenv("VANTREL_PROGRAM_DIR", empty.path().toUtf8());
    const std::unique_ptr<sound::SoundDevice> device = sound::OpenQtSoundDevice();
    qunsetenv("VANTREL_PROGRAM_DIR");
    EXPECT_EQ(device, nullptr);
}

// Start-up as in the program: no device installed, so start-up opens the Qt one.
class SilentStartTest : public SoundTest {
protected:
    // Replaces SoundTest::SetUp, so Start is not called and no RecordingDevice goes in; log_ stays
    // empty here. A skip in SetUp also skips the test body, while TearDown still runs, then with
    // window_ null.
    void SetUp() override {
        if (sound::OpenQtSoundDevice() != nullptr)
            GTEST_SKIP() << "this machine has an audio output";
        window_ = std::make_unique<TableWindow>(QSize(1024, 768));
        ASSERT_TRUE(window_->started());
    }
};

TEST_F(SilentStartTest, WithoutAnAudioOutputTheClientRunsSilent) {
    // The tune, once the table is drawn, finds no output.
    EXPECT_TRUE(WaitFor([] { return !vantrel::app::Sound().soundDeviceOn; }));
    // Only the device flag drops when the output is missing. The user's own choices for effects
    // and music have to survive it.
    EXPECT_TRUE(vantrel::app::Sound().effectsOn);
    EXPECT_TRUE(vantrel::app::Sound().musicOn);
    // Every kind of sound is attempted and nothing happens.
    vantrel::app::Sound().PlaySound(vantrel::app::Sound().startupTune, true);
    vantrel::app::Sound().SetSoundVolume(sound::kFullVolume);
    vantrel::app::Sound().StopSound();
    vantrel::app::Sound().PlaySound(sound::CommonSoundPath(u"pk/sys020.wav"));
    EXPECT_FALSE(vantrel::app::Sound().soundDeviceOn);
    // The voices switched on by the user stay on and stay silent.
    vantrel::app::Sound().soundDeviceOn = true;
    // The flag was cleared when the start-up tune found no output; after being set by hand it must
    // stay set through this effect and the volume call.
    vantrel::app::Sound().PlaySound(vantrel::app::Sound().warningTick);
    vantrel::app::Sound().SetSoundVolume(sound::kFullVolume);
    EXPECT_TRUE(vantrel::app::Sound().soundDeviceOn);
}

TEST(CommonFolder, HoldsEveryFileTheClientNames) {
    // The reference server's voice keys: voice texts "1" and "1", either sex, voice number 0.
    QStringList files = {
        QStringLiteral("music/majiang.wav"), QStringLiteral("music/tishi.wav"),
        QStringLiteral("pk/sys020.wav"),     QStringLiteral("pk/sys030.wav"),
        QStringLiteral("pk/sys080.wav"),     QStringLiteral("pk/sys110.wav"),
        QStringLiteral("pk/sys121.wav"),     QStringLiteral("pk/sys150.wav"),
        QStringLiteral("voices/sys010.wav"), QStringLiteral("qmxpa/sys040.wav"),
        QStringLiteral("qmxpa/sys050.wav"),  QStringLiteral("qmxpa/sys060.wav"),
        QStringLiteral("qmxpa/sys070.wav"),
    };
    // Each key adds 3 endings and 8 phrases, such as qmxpa/v110004.wav and qmxpa/v1100p1.wav, so
    // with the 13 fixed names 35 files are checked.
    for (const char* key : {"v1100", "v1110"}) {
        for (const char* ending : {"04", "05", "07"})
            files
                << QStringLiteral("qmxpa/%1%2.wav").arg(QLatin1String(key), QLatin1String(ending));
        for (int phrase = 1; phrase <= 8; ++phrase)
            files << QStringLiteral("qmxpa/%1p%2.wav").arg(QLatin1String(key)).arg(phrase);
    }
    for (const QString& file : files)
        EXPECT_TRUE(sound::IsWaveFile(sound::CommonSoundPath(file))) << file.toStdString();
}

TEST(IsWaveFile, RefusesWhatTheDeviceCannotPlay) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The length is given because the bytes contain zeros, and a plain C string would end at the
    // first one. The 24 bytes are an 8-byte chunk header and 16 bytes of content.
    const QByteArray format("fmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0", 24);
    struct Row {
        const char* name;
        QByteArray bytes;
        bool playable;
    };
    // The first row is a complete file and each later row spoils one thing. The RIFF length
    // follows the chunks: 0x28 is 40, which is 4 for WAVE, 24 for the format and 12 for the data;
    // without the format it is 16, without the data 28.
    const Row rows[] = {
        {"pcm",
         QByteArray("RIFF\x28\0\0\0WAVE", 12) + format + QByteArray("data\x04\0\0\0\0\0\0\0", 12),
         true},
        {"text", QByteArray("just some text, not a sound"), false},
        {"no-format",
         QByteArray("RIFF\x10\0\0\0WAVE", 12) + QByteArray("data\x04\0\0\0\0\0\0\0", 12), false},
        {"no-data", QByteArray("RIFF\x1C\0\0\0WAVE", 12) + format, false},
        {"cut-header", QByteArray("RIFF\x28\0\0\0WA", 10), false},
        {"empty", QByteArray(), false},
    };
    for (const Row& row : rows) {
        const QString path =
            folder.filePath(QString::fromLatin1(row.name) + QStringLiteral(".wav"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        // Closing writes out QFile's buffer, so IsWaveFile, which opens the file by its path,
        // finds the whole row on disk.
        file.close();
        EXPECT_EQ(sound::IsWaveFile(path), row.playable) << row.name;
    }
    EXPECT_FALSE(sound::IsWaveFile(folder.filePath(QStringLiteral("missing.wav"))));
}

} // namespace
} // namespace vantrel::testing
