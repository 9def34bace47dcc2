// Private-profile ("INI") files with the platform's semantics: sections and keys matched without
// regard to ASCII case, values trimmed of surrounding blanks (and of one pair of enclosing quotes),
// the file's text in code page 936. Every change rewrites the file through a temporary file in the
// same folder that then replaces it, so a file is never left half-written. A symbolic link at the
// file's name is never followed: it reads as a missing file, and a write replaces the link itself.
//
// What others may call: classIniFile, one instance per user, path set first; IniSections, what
// one read of a file kept, for a reader that asks many keys of a big file.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::profile {

inline constexpr std::size_t kValueLimit = 1023; // characters a read gives back at most

inline constexpr std::size_t kNoByteLimit = std::numeric_limits<std::size_t>::max();

// The keys of the sections one read of a file kept, read with the same rules as
// classIniFile::GetIniKey.
class IniSections {
public:
    std::string GetIniKey(std::string_view section, std::string_view key) const;
    // One pass over at most `byteLimit` bytes of the file (a line cut by the limit is dropped),
    // keeping only the first section of each name asked for.
    IniSections ReadSections(const std::vector<std::string>& sections,
                             std::size_t byteLimit = kNoByteLimit) const;
    bool HasSection(std::string_view section) const;

private:
    friend class classIniFile;
    std::vector<std::pair<std::string, std::vector<std::string>>> sections_; // name, lines
};

class classIniFile {
public:
    std::string INIFileName; // UTF-8 path of the file

    // Drops every trailing separator of the folder and every leading one of the file name and
    // joins them with one "/". Both "/" and "\" count as separators.
    void SetIniPath(std::string_view folder, std::string_view fileName);

    // The value, trimmed, zero characters dropped, cut to kValueLimit characters; empty when the
    // file, the section or the key is missing.
    std::string GetIniKey(std::string_view section, std::string_view key) const;
    // One pass over at most `byteLimit` bytes of the file (a line cut by the limit is dropped),
    // keeping only the first section of each name asked for.
    IniSections ReadSections(const std::vector<std::string>& sections,
                             std::size_t byteLimit = kNoByteLimit) const;

    // Create the file, the section and the key as needed. False when the file could not be
    // written; the file is then as it was.
    bool WriteIniKey(std::string_view section, std::string_view key, std::string_view value);
    // Several keys of one section in one rewrite, in order.
    bool WriteIniKeys(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& keys);
    // The section holds exactly these keys afterwards: in its place when it is there, else at the
    // end. The rest of the file is copied without being read as text.
    bool WriteIniSection(std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& keys);
    bool DelIniKey(std::string_view section, std::string_view key);
    bool DelIniSec(std::string_view section);
};

} // namespace vantrel::profile
