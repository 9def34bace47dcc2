// The common frame of the screenshot programs: a private runtime folder, the offscreen platform
// by default, and one picture of the table window per screen size, each on a freshly started
// table on which `scene` sets the state to show.
#pragma once

#include <QSize>
#include <functional>

namespace vantrel::testing {

// argv[1] is the folder; pictures are named "<prefix>-<width>x<height>.png". Returns the exit
// status of the program.
int RunScreenshots(int argc, char** argv, const char* prefix, const std::function<void()>& scene);

} // namespace vantrel::testing
