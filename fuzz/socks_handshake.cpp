// Replies of a SOCKS 5 proxy through the client's handshake. The input is a series of reads, each
// a length byte and that many bytes (fewer at the end of the input), handed to the handshake one
// by one until it is done or has failed.
#include "transport/socks5.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

namespace transport = vantrel::transport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    transport::Socks5Handshake handshake("user", "secret", "127.0.0.1", 7400);
    handshake.greeting();
    const std::span<const std::uint8_t> input(data, size);
    std::size_t at = 0;
    while (at < input.size()) {
        const std::size_t wanted = input[at++];
        const std::size_t length = std::min(wanted, input.size() - at);
        const transport::Socks5Handshake::Step step = handshake.receive(input.subspan(at, length));
        at += length;
        if (std::holds_alternative<transport::Socks5Handshake::Done>(step) ||
            std::holds_alternative<transport::Socks5Handshake::Failed>(step))
            break;
    }
    return 0;
}
