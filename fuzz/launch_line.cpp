// The lobby's thirteen-field line through the client's parser.
#include "app/app.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto parsed = vantrel::app::ParseLaunchLine(line);
    // What the parser keeps must fit where start-up and the proxy requests write it.
    if (parsed && (parsed->serverPort < 0 || parsed->proxyPort < 0 ||
                   parsed->proxyUser.size() != parsed->proxyUserLength ||
                   parsed->proxyPassword.size() != parsed->proxyPasswordLength))
        __builtin_trap();
    return 0;
}
