#include "app/app.h"
#include "app/client_log.h"

#include <cstdio>
#include <cstdlib>

namespace vantrel::app {

namespace {

void SendSysCommand(std::int64_t command) {
    if (lobbyTitle.trimmed().isEmpty()) return;
    const auto lobby = platform::FindWindowByTitle(lobbyTitle);
    // Without its lobby the table has nobody to hand the user back to.
    if (!lobby) EndProcess(kExitLobbyGone, "the lobby window is gone");
    platform::SendWindowMessage(*lobby, {platform::kSysCommand, command, 0});
}

} // namespace

void RestoreLobby() {
    SendSysCommand(platform::kScRestore);
}

void MinimiseLobby() {
    SendSysCommand(platform::kScMinimize);
}

void PostToLobby(std::uint32_t message) {
    if (lobbyTitle.trimmed().isEmpty()) return;
    if (const auto lobby = platform::FindWindowByTitle(lobbyTitle))
        platform::PostWindowMessage(*lobby, {message, 0, 0});
}

bool LobbyExists() {
    return !lobbyTitle.trimmed().isEmpty() && platform::FindWindowByTitle(lobbyTitle).has_value();
}

void EndProcess(int status, std::string_view reason) {
    const QString why = QString::fromUtf8(reason.data(), qsizetype(reason.size()));
    if (status == kExitNormal)
        qCInfo(lcClient).noquote() << "the table ends:" << why;
    else
        qCWarning(lcClient).noquote() << "the table ends with status" << status << "because" << why;
    // Ends at once, from wherever the fatal path was taken: no destructor runs on state that the
    // interrupted procedure may still be holding half-changed.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace vantrel::app
