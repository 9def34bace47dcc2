// A printable form for every payload struct, so a failing test shows fields rather than bytes.
// A payload struct lists its fields once in visit(); the name comes from the command table.
#pragma once

#include "protocol/wire/commands.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::wire {
namespace print {

inline void Value(std::ostream& os, bool v) {
    os << (v ? "true" : "false");
}
inline void Value(std::ostream& os, std::uint8_t v) {
    os << static_cast<unsigned>(v);
}
inline void Value(std::ostream& os, std::uint16_t v) {
    os << v;
}
inline void Value(std::ostream& os, std::int32_t v) {
    os << v;
}
inline void Value(std::ostream& os, std::uint32_t v) {
    os << v;
}
inline void Value(std::ostream& os, double v) {
    const auto precision = os.precision(17);
    os << v;
    os.precision(precision);
}
inline void Value(std::ostream& os, const std::string& v) {
    os << '"' << v << '"';
}
inline void Value(std::ostream& os, const char* v) {
    os << v;
} // a placeholder, not a field
inline void Value(std::ostream& os, const std::vector<std::uint8_t>& v) {
    os << '[';
    for (std::size_t i = 0; i < v.size(); ++i)
        os << (i ? " " : "") << static_cast<unsigned>(v[i]);
    os << ']';
}
// Card codes read best in hex: slot, flags, rank, suit byte by byte.
inline void Value(std::ostream& os, const std::vector<std::int32_t>& v) {
    const auto flags = os.flags();
    os << '[' << std::hex;
    for (std::size_t i = 0; i < v.size(); ++i) {
        os << (i ? " " : "") << "0x" << static_cast<std::uint32_t>(v[i]);
    }
    os << ']';
    os.flags(flags);
}

inline std::string_view Name(ServerCommand c) {
    return CommandName(Direction::ServerToClient, static_cast<std::uint8_t>(c));
}
inline std::string_view Name(ClientCommand c) {
    return CommandName(Direction::ClientToServer, static_cast<std::uint8_t>(c));
}

} // namespace print

template <class T>
concept Payload = requires(const T& t) {
    T::kCommand;
    t.visit([](std::string_view, const auto&) {});
};

template <Payload T> std::ostream& operator<<(std::ostream& os, const T& payload) {
    os << print::Name(T::kCommand) << '{';
    const char* separator = "";
    payload.visit([&](std::string_view name, const auto& field) {
        os << separator << name << '=';
        print::Value(os, field);
        separator = ", ";
    });
    return os << '}';
}

} // namespace vantrel::wire
