// The display of received chat lines: history, ticker, the phrase voice and the chat button's
// blink.
#include "app/app.h"
#include "chat/chat.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "sound/sound.h"

namespace vantrel::chat {

namespace {

bool HoldsLine(int list) {
    return app::mainForm->Sysmsg[std::size_t(list)]->count() > 0;
}

void SetTickerLine(int list, const QString& line) {
    app::ClearSysmsg(list);
    app::AddSysmsg(list, line);
}

void PlayPhraseVoice(const wire::ChatLine& line, int senderPosition) {
    const auto file = PhraseVoiceFile(line, protocol::table.players[std::size_t(senderPosition)]);
    if (!file) return;
    sound::StopSound();
    sound::PlaySound(sound::voiceDir + *file);
    sound::SetSoundVolume(sound::kFullVolume);
}

} // namespace

void AddTickerLine(const QString& line) {
    // Newest at the bottom: the lower line moves up when both are taken.
    if (HoldsLine(1)) {
        SetTickerLine(0, app::mainForm->Sysmsg[1]->item(0)->text());
        SetTickerLine(1, line);
    } else {
        SetTickerLine(HoldsLine(0) ? 1 : 0, line);
    }
}

void ShowChatLine(const wire::Frame& frame) {
    const std::optional<wire::ChatLine> line = wire::Decode<wire::ChatLine>(frame);
    if (!line) dispatch::FaultExit();
    const IncomingLine shown = BuildIncomingLine(*line, protocol::table);
    if (!shown.notice && !shown.fromOwn) PlayPhraseVoice(*line, shown.senderPosition);
    AddHistoryLine(shown.text);
    AddTickerLine(shown.text.left(kTickerCharacters));
    if (!shown.notice && !shown.fromOwn) {
        net::chatBlinks = 8;
        net::Arm(net::kChatBlinkSlot);
    }
}

} // namespace vantrel::chat
