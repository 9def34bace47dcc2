/*
 * Reads and edits the INI file named by INIFileName, keeping no content between calls, so each
 * call reads the file again. GetIniKey, WriteIniKeys and the deletes turn the whole file into
 * UTF-8 lines with Load, find the section and then the key in them, and write changed lines back
 * with Save. ReadSections and WriteIniSection work on the raw code page 936 bytes and convert just
 * the header lines and the section text they keep or write. The path has to be set before any of
 * them. A missing file counts as an empty one.
 */
#include "profile/files.h"
#include "profile/profile.h"
#include "protocol/wire/codepage.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace vantrel::profile {

namespace {

using Lines = std::vector<std::string>;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    // WriteIniSection cuts its lines at '\n' alone, so a '\r' can still stand at the end here.
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Folds A to Z alone, so the bytes of multi-byte UTF-8 characters are compared exactly. The sizes
// go first because std::equal reads as many characters of b as a has.
bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// A line break inside a name or value would start a new key or section in the file.
std::string OneLine(std::string_view text) {
    std::string line(text);
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// Built by appending: GCC 12 warns wrongly about a literal followed by "+" and a string.
std::string HeaderLine(std::string_view section) {
    std::string line = "[";
    line += OneLine(section);
    line += "]";
    return line;
}

// Anything after the first ']' is ignored: "[ Main ] x" gives "Main", and so does "[Main" without
// a ']'. "[]" is still a header, with an empty name, so callers test the optional and not the
// text. The result points into the caller's line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(']')));
}

// The key of a line inside a section; a line without "=" is a key without a value.
std::string_view KeyName(std::string_view line) {
    return Trim(line.substr(0, line.find('=')));
}

std::string_view ValueOf(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return {};
    std::string_view value = Trim(line.substr(equals + 1));
    // A lone quote would be both front and back, hence the size test. One pair goes: ""a"" becomes
    // "a".
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string ToUtf8(std::string_view gbk) {
    return wire::GbkToUtf8(
        std::span(reinterpret_cast<const std::uint8_t*>(gbk.data()), gbk.size()));
}

std::string ToGbk(const std::string& text) {
    const std::vector<std::uint8_t> gbk = wire::Utf8ToGbk(text);
    return {gbk.begin(), gbk.end()};
}

// The name of a section header line still in code page 936; nothing for any other line. Only
// headers are converted, so a reader that wants a few sections converts little of a big file.
std::optional<std::string> HeaderName(std::string_view gbkLine) {
    // A line's first byte cannot be the second half of a double-byte character, so '[' is tested
    // unconverted. A ']' byte can be such a half, so it is looked for after the conversion.
    if (Trim(gbkLine).empty() || Trim(gbkLine).front() != '[') return std::nullopt;
    const std::string line = ToUtf8(gbkLine);
    const auto name = SectionName(line);
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

// Blank lines are kept, so that Save writes them back in place. A line end closing the file adds
// no empty line.
Lines Load(const std::string& path) {
    const std::string text = ToUtf8(ReadFileBytes(path, kNoByteLimit).value_or(std::string()));
    Lines lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

bool Save(const std::string& path, const Lines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return ReplaceFile(path, ToGbk(text));
}

// Lines [first, last) of the first section of that name: the header at first - 1.
struct Range {
    std::size_t first = 0;
    std::size_t last = 0;
};

// For "[A]", "x=1", "[B]" the section A is {1, 2} and B is {3, 3}, an empty range. A later section
// of the same name is not reached.
std::optional<Range> FindSection(const Lines& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name || !SameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end]))
            ++end;
        return Range{i + 1, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const Lines& lines, Range range, std::string_view key) {
    for (std::size_t i = range.first; i < range.last; ++i) {
        // An empty key would otherwise match a blank line, whose name is empty too.
        if (!Trim(lines[i]).empty() && SameName(KeyName(lines[i]), key)) return i;
    }
    return std::nullopt;
}

// The value of a key in lines [range): trimmed, zero characters dropped, cut to kValueLimit.
std::string KeyValue(const Lines& lines, Range range, std::string_view key) {
    const auto line = FindKey(lines, range, key);
    if (!line) return {};
    std::string value(ValueOf(lines[*line]));
    std::erase(value, '\0');
    // Cut after kValueLimit characters, counting UTF-8 lead bytes.
    std::size_t characters = 0;
    // With three-byte characters the first 1023 fill bytes 0 to 3068; the next lead byte, at 3069,
    // makes the count 1024 and the value is cut there, so no character is split.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        if (++characters > kValueLimit) {
            value.resize(i);
            break;
        }
    }
    // Trimmed again because ValueOf keeps blanks inside the quotes and the cut can leave one at
    // the end: k=" x " gives "x".
    return std::string(Trim(value));
}

} // namespace

std::string IniSections::GetIniKey(std::string_view section, std::string_view key) const {
    // The kept lines do not include the header, so the range starts at 0.
    for (const auto& [name, lines] : sections_)
        if (SameName(name, section)) return KeyValue(lines, Range{0, lines.size()}, key);
    return {};
}

bool IniSections::HasSection(std::string_view section) const {
    return std::any_of(sections_.begin(), sections_.end(),
                       [&](const auto& kept) { return SameName(kept.first, section); });
}

void classIniFile::SetIniPath(std::string_view folder, std::string_view fileName) {
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.remove_suffix(1);
    while (!fileName.empty() && IsSeparator(fileName.front()))
        fileName.remove_prefix(1);
    INIFileName = std::string(folder) + "/" + std::string(fileName);
}

std::string classIniFile::GetIniKey(std::string_view section, std::string_view key) const {
    const Lines lines = Load(INIFileName);
    const auto range = FindSection(lines, section);
    return range ? KeyValue(lines, *range, key) : std::string();
}

IniSections classIniFile::ReadSections(const std::vector<std::string>& sections,
                                       std::size_t byteLimit) const {
    IniSections read;
    // Points into read.sections_, whose elements may move when it grows. The one emplace_back also
    // sets this pointer anew, so it is not used after such a move.
    Lines* keeping = nullptr; // the lines of the wanted section being read, if any
    ForEachFileLine(INIFileName, byteLimit, [&](std::string_view line) {
        if (const auto name = HeaderName(line)) {
            const bool wanted =
                std::any_of(sections.begin(), sections.end(),
                            [&](const std::string& s) { return SameName(s, *name); });
            // Only the first section of a name counts, as for a single key.
            keeping = wanted && !read.HasSection(*name)
                          ? &read.sections_.emplace_back(*name, Lines()).second
                          : nullptr;
            return;
        }
        if (keeping != nullptr) keeping->push_back(ToUtf8(line));
    });
    return read;
}

// Replaces the bytes from the header up to the next header, blank lines between them included. In
// "[A]\r\nx=1\r\n[B]\r\n" section A is bytes 0 to 9, so first is 0 and last is 10. Old keys
// missing from `keys` are gone afterwards.
bool classIniFile::WriteIniSection(std::string_view section,
                                   const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string bytes = ReadFileBytes(INIFileName, kNoByteLimit).value_or(std::string());
    std::string text = HeaderLine(section) + "\r\n";
    for (const auto& [key, value] : keys)
        text += OneLine(key) + "=" + OneLine(value) + "\r\n";
    const std::string gbk = ToGbk(text);
    // The file is only looked through for section headers; the rest is copied as it is.
    std::size_t first = std::string::npos;
    std::size_t last = bytes.size();
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        const auto name = HeaderName(std::string_view(bytes).substr(at, end - at));
        // Tested before the name is compared: the other way round, the header that sets first
        // would at once also end its own section.
        if (name && first != std::string::npos) {
            last = at;
            break;
        }
        if (name && SameName(*name, section)) first = at;
        at = end + 1;
    }
    if (first != std::string::npos) {
        bytes.replace(first, last - first, gbk);
    } else {
        // Without a line end the new header would join the file's last line.
        if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
        bytes += gbk;
    }
    return ReplaceFile(INIFileName, bytes);
}

bool classIniFile::WriteIniKey(std::string_view section, std::string_view key,
                               std::string_view value) {
    return WriteIniKeys(section, {{std::string(key), std::string(value)}});
}

bool classIniFile::WriteIniKeys(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>>& keys) {
    Lines lines = Load(INIFileName);
    auto range = FindSection(lines, section);
    if (!range) {
        lines.push_back(HeaderLine(section));
        range = Range{lines.size(), lines.size()};
    }
    // New keys go after the last line of the section that is not blank.
    std::size_t end = range->last;
    // For "[A]", "x=1", "", "[B]" the range is {1, 3} and end drops to 2, so a new key lands
    // before the blank line. Stopping at first keeps new keys below the header.
    while (end > range->first && Trim(lines[end - 1]).empty())
        --end;
    for (const auto& [key, value] : keys) {
        std::string line = OneLine(key) + "=" + OneLine(value);
        // The searched range grows with end, so a key given twice finds the line just inserted and
        // its last value stays.
        if (const auto at = FindKey(lines, Range{range->first, end}, key)) {
            lines[*at] = std::move(line);
            continue;
        }
        lines.insert(lines.begin() + std::ptrdiff_t(end), std::move(line));
        ++end;
    }
    return Save(INIFileName, lines);
}

// A missing section or key counts as success and leaves the file unwritten, so a delete does not
// create one.
bool classIniFile::DelIniKey(std::string_view section, std::string_view key) {
    Lines lines = Load(INIFileName);
    const auto range = FindSection(lines, section);
    if (!range) return true;
    const auto line = FindKey(lines, *range, key);
    if (!line) return true;
    lines.erase(lines.begin() + std::ptrdiff_t(*line));
    return Save(INIFileName, lines);
}

bool classIniFile::DelIniSec(std::string_view section) {
    Lines lines = Load(INIFileName);
    const auto range = FindSection(lines, section);
    if (!range) return true;
    // FindSection's range starts after the header, so first - 1 takes the header out too.
    lines.erase(lines.begin() + std::ptrdiff_t(range->first - 1),
                lines.begin() + std::ptrdiff_t(range->last));
    return Save(INIFileName, lines);
}

} // namespace vantrel::profile
