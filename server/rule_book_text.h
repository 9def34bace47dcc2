// docs/rules.md as the build found it, carried inside the program so that the installed server
// serves its rule book without looking for files.
#pragma once

#include <string_view>

namespace vantrel::server {

std::string_view ruleBookMarkdown();

} // namespace vantrel::server
