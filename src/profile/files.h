// Whole-file reads and writes of the private-profile layer. Neither follows a symbolic link at the
// file's own name: a link reads as a missing file, and a write replaces the link by a regular file
// instead of writing wherever it points.
#pragma once

#include "profile/profile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::profile {

// The bytes of the regular file at `path`, at most `byteLimit` of them; nothing when there is no
// regular file there (or only a link to one).
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t byteLimit);

// Every line of the regular file at `path`, without its line end, in one pass over at most
// `byteLimit` bytes; a last line cut by the limit is not given. False when there is no such file.
bool ForEachFileLine(const std::string& path, std::size_t byteLimit,
                     const std::function<void(std::string_view)>& line);

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`, so the name holds either the old content or all of the new. False, with `path` as it
// was, when any step fails.
bool ReplaceFile(const std::string& path, std::string_view bytes);

} // namespace vantrel::profile
