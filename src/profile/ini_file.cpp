#include "profile/profile.h"
#include "protocol/wire/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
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
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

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
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

Lines Load(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const std::string text = wire::GbkToUtf8(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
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
    const std::vector<std::uint8_t> gbk = wire::Utf8ToGbk(text);
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto size = qint64(gbk.size());
    if (file.write(reinterpret_cast<const char*>(gbk.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Lines [first, last) of the first section of that name: the header at first - 1.
struct Range {
    std::size_t first = 0;
    std::size_t last = 0;
};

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
        if (!Trim(lines[i]).empty() && SameName(KeyName(lines[i]), key)) return i;
    }
    return std::nullopt;
}

} // namespace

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
    if (!range) return {};
    const auto line = FindKey(lines, *range, key);
    if (!line) return {};
    std::string value(ValueOf(lines[*line]));
    std::erase(value, '\0');
    // Cut after kValueLimit characters, counting UTF-8 lead bytes.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        if (++characters > kValueLimit) {
            value.resize(i);
            break;
        }
    }
    return std::string(Trim(value));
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
        lines.push_back("[" + OneLine(section) + "]");
        range = Range{lines.size(), lines.size()};
    }
    // New keys go after the last line of the section that is not blank.
    std::size_t end = range->last;
    while (end > range->first && Trim(lines[end - 1]).empty())
        --end;
    for (const auto& [key, value] : keys) {
        std::string line = OneLine(key) + "=" + OneLine(value);
        if (const auto at = FindKey(lines, Range{range->first, end}, key)) {
            lines[*at] = std::move(line);
            continue;
        }
        lines.insert(lines.begin() + std::ptrdiff_t(end), std::move(line));
        ++end;
    }
    return Save(INIFileName, lines);
}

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
    lines.erase(lines.begin() + std::ptrdiff_t(range->first - 1),
                lines.begin() + std::ptrdiff_t(range->last));
    return Save(INIFileName, lines);
}

} // namespace vantrel::profile
