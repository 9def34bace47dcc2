#include "platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTime>

namespace vantrel::platform {

namespace {

// Between event batches the wait yields for a moment so a long wait does not spin a core.
void ProcessEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
}

} // namespace

double SecondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

std::uint32_t Milliseconds() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

void SleepSeconds(double seconds) {
    if (seconds > 0) QThread::msleep(static_cast<unsigned long>(seconds * 1000));
}

void WaitSeconds(double seconds) {
    const double start = SecondsSinceMidnight();
    // Past midnight the clock starts again from 0; count the day over so the wait still ends.
    auto elapsed = [start] {
        double now = SecondsSinceMidnight();
        if (now < start) now += 86400.0;
        return now - start;
    };
    while (elapsed() <= seconds)
        ProcessEventsOnce();
}

void WaitMilliseconds(std::int16_t milliseconds) {
    const std::uint32_t start = Milliseconds();
    const auto span = static_cast<std::uint32_t>(milliseconds < 0 ? 0 : milliseconds);
    while (Milliseconds() - start < span)
        ProcessEventsOnce();
}

} // namespace vantrel::platform
