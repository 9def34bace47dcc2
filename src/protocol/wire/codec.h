// Shared helpers of the payload encoders and decoders; not part of the module's interface.
#pragma once

#include "protocol/wire/commands.h"
#include "protocol/wire/fields.h"
#include "protocol/wire/frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::wire::codec {

inline Frame Start(std::uint8_t command) {
    // Zeroed first, so every field an encoder leaves out is sent as 0.
    Frame frame{};
    frame[offset::command] = command;
    return frame;
}
inline Frame Start(ServerCommand command) {
    return Start(static_cast<std::uint8_t>(command));
}
inline Frame Start(ClientCommand command) {
    return Start(static_cast<std::uint8_t>(command));
}

inline bool Is(const Frame& frame, ServerCommand command) {
    return frame[offset::command] == static_cast<std::uint8_t>(command);
}
inline bool Is(const Frame& frame, ClientCommand command) {
    return frame[offset::command] == static_cast<std::uint8_t>(command);
}

// Reads 32-bit fields and remembers whether any of them was a fault.
class Reader {
public:
    // Keeps a reference, so the frame must outlive the reader.
    explicit Reader(const Frame& frame) : frame_(frame) {}

    std::int32_t u32(std::size_t first) {
        const std::optional<std::int32_t> value = ReadU32(frame_, first);
        // The fault is never cleared, and the field reads as 0. Decoders can therefore read
        // everything and must test fault() before using the result.
        if (!value) fault_ = true;
        return value.value_or(0);
    }

    std::vector<std::int32_t> cards(std::size_t first, std::size_t count, std::size_t capacity) {
        // The count comes from the frame, so it is capped to keep the reads inside the field: 60
        // claimed cards with a capacity of 55 give 55.
        std::vector<std::int32_t> cards(std::min(count, capacity));
        for (std::size_t k = 0; k < cards.size(); ++k)
            cards[k] = u32(first + 4 * k);
        return cards;
    }

    bool fault() const { return fault_; }

private:
    const Frame& frame_;
    bool fault_ = false;
};

inline void WriteCards(Frame& frame, std::size_t first, const std::vector<std::int32_t>& cards,
                       std::size_t capacity) {
    // Cards beyond the capacity are dropped, which protects the field that follows. Unused places
    // keep what the frame held, zero after Start. From byte 40, the third card goes to byte 48.
    for (std::size_t k = 0; k < std::min(cards.size(), capacity); ++k) {
        WriteU32(frame, first + 4 * k, static_cast<std::uint32_t>(cards[k]));
    }
}

} // namespace vantrel::wire::codec
