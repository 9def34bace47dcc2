// Private-profile ("INI") files with the platform's semantics: sections and keys matched without
// regard to ASCII case, values trimmed of surrounding blanks (and of one pair of enclosing quotes),
// the file's text in code page 936. Every change rewrites the file through a temporary file in the
// same folder that then replaces it, so a file is never left half-written.
//
// What others may call: classIniFile, one instance per user, path set first.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::profile {

inline constexpr std::size_t kValueLimit = 1023; // characters a read gives back at most

class classIniFile {
public:
    std::string INIFileName; // UTF-8 path of the file

    // Drops every trailing separator of the folder and every leading one of the file name and
    // joins them with one "/". Both "/" and "\" count as separators.
    void SetIniPath(std::string_view folder, std::string_view fileName);

    // The value, trimmed, zero characters dropped, cut to kValueLimit characters; empty when the
    // file, the section or the key is missing.
    std::string GetIniKey(std::string_view section, std::string_view key) const;

    // Create the file, the section and the key as needed. False when the file could not be
    // written; the file is then as it was.
    bool WriteIniKey(std::string_view section, std::string_view key, std::string_view value);
    // Several keys of one section in one rewrite, in order.
    bool WriteIniKeys(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& keys);
    bool DelIniKey(std::string_view section, std::string_view key);
    bool DelIniSec(std::string_view section);
};

} // namespace vantrel::profile
