// The sound module: the channel's device over Qt Multimedia. QSoundEffect is Qt's player for
// short uncompressed WAV sounds: it plays one file once or looped, stops and takes a linear
// volume, which is all the channel asks; each sound gets a fresh effect, as each sound got a
// fresh buffer, and Qt keeps the decoded samples of a file for the next time it is played.
#include "ui/sound/sound_device.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

namespace vantrel::sound {

namespace {

class QtSoundDevice : public SoundDevice {
public:
    explicit QtSoundDevice(QAudioDevice output) : output_(std::move(output)) {}

    bool Play(const QString& path, bool loop) override {
        effect_.reset();
        if (!IsWaveFile(path)) return false;
        effect_ = std::make_unique<QSoundEffect>(output_);
        effect_->setSource(QUrl::fromLocalFile(path));
        effect_->setLoopCount(loop ? QSoundEffect::Infinite : 1);
        effect_->play();
        return true;
    }

    bool Stop() override {
        if (!OutputPresent()) return false;
        // A stopped effect starts from its beginning when played again.
        if (effect_) effect_->stop();
        return true;
    }

    bool SetVolume(int hundredthsOfDecibel) override {
        if (!OutputPresent()) return false;
        if (effect_) effect_->setVolume(static_cast<float>(LinearVolume(hundredthsOfDecibel)));
        return true;
    }

private:
    // An output unplugged while the client runs is a failed device.
    bool OutputPresent() const { return QMediaDevices::audioOutputs().contains(output_); }

    QAudioDevice output_;
    std::unique_ptr<QSoundEffect> effect_;
};

// The audio back end complains on the console when it finds no sound server; having no output
// is an answer here, not an error, so its messages during the look-up are dropped.
QList<QAudioDevice> QuietAudioOutputs() {
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    qInstallMessageHandler(previous);
    return outputs;
}

} // namespace

} // namespace vantrel::sound

extern "C" Q_DECL_EXPORT vantrel::sound::SoundDevice* vantrel_open_sound_device() {
    const QList<QAudioDevice> outputs = vantrel::sound::QuietAudioOutputs();
    if (outputs.isEmpty()) return nullptr;
    QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) output = outputs.first();
    return std::make_unique<vantrel::sound::QtSoundDevice>(std::move(output)).release();
}
