/*
 * Sets up a frameless, translucent tool window whose two timers drive the rejoin series: the first
 * fires once, and each timeout of the second ends the series or makes another attempt.
 */
#include "net/net.h"

namespace vantrel::net {

namespace {

constexpr int kStartMs = 1;
constexpr double kDialogOpacity = 200.0 / 255.0;

} // namespace

ReconnectForm::ReconnectForm() {
    setObjectName(QStringLiteral("ReconnectForm"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowOpacity(kDialogOpacity);
    TimerStart.setObjectName(QStringLiteral("TimerStart"));
    TimerStart.setInterval(kStartMs);
    TimerAttempt.setObjectName(QStringLiteral("TimerAttempt"));
    // The start timer only hands over: the first attempt comes one attempt interval later.
    QObject::connect(&TimerStart, &QTimer::timeout, this, [this] {
        TimerStart.stop();
        TimerAttempt.setInterval(rejoinAttemptMs);
        TimerAttempt.start();
    });
    QObject::connect(&TimerAttempt, &QTimer::timeout, this, [this] {
        // A connected socket is not enough: while frameMode is off, arriving bytes still belong to
        // the proxy's reply.
        const bool back = Winsock1->State() == platform::StreamSocket::kConnected && frameMode;
        if (back) {
            TimerAttempt.stop();
            rejoinRunning = false;
        } else if (rejoinAttempts >= kRejoinAttemptLimit) {
            // Tested before counting: with a limit of 3, three timeouts make attempts and the
            // fourth gives up, so the last attempt also gets a full interval.
            GiveUpRejoin();
        } else {
            ++rejoinAttempts;
            RejoinAttempt(loginFrame);
        }
    });
}

} // namespace vantrel::net
