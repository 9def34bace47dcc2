// Any bytes as a replay file: refused with a reason, or read into a game that writes back to the
// very same bytes.
#include "protocol/replay/replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vantrel::replay::ReadResult read = vantrel::replay::Parse(bytes);
    if (read.problem.empty() && vantrel::replay::Serialize(read.replay) != bytes) std::abort();
    if (!read.problem.empty() && !read.replay.frames.empty()) std::abort();
    return 0;
}
