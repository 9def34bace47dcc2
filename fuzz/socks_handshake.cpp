// Replies of a SOCKS 5 proxy through the client's handshake. The input is a series of reads, each
// a length byte and that many bytes, placed in the proxy buffer the way a read in proxy mode
// places them; the proxy step runs after each. The socket is never connected: what the client
// sends goes nowhere, and a failure closes it.
#include "app/app.h"
#include "net/net.h"
#include "offscreen_application.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace net = vantrel::net;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    vantrel::fuzzing::StartOffscreenApplication(argc, argv);
    vantrel::platform::SetMessageBoxObserver([](const QString&, const QString&) {});
    vantrel::app::mainForm = std::make_unique<vantrel::app::MainForm>();
    net::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::Initialise();
    auto& launch = vantrel::app::launch;
    launch.serverHost = "127.0.0.1";
    launch.serverPort = 7400;
    launch.proxyUser = "user";
    launch.proxyUserLength = 4;
    launch.proxyPassword = "secret";
    launch.proxyPasswordLength = 6;
    // Where ConnectViaProxy leaves the handshake once the greeting is sent.
    net::frameMode = false;
    net::proxyState = net::kGreetingSent;
    std::size_t at = 0;
    while (at < size && !net::frameMode) {
        const std::size_t wanted = data[at++];
        const std::size_t length = std::min(wanted, size - at);
        for (std::size_t i = 0; i < length; ++i) {
            net::proxyBuffer[net::proxyWrite] = data[at + i];
            net::proxyWrite = (net::proxyWrite + 1) % net::kProxyBufferSize;
            // A full buffer ends the process by design; a proxy that sends so much is not
            // followed further.
            if (net::proxyWrite == net::proxyRead) return 0;
        }
        at += length;
        net::ProxyStep();
    }
    return 0;
}
