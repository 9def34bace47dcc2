// The exit statuses are the session's; start-up and the leave paths end with them too.
#pragma once

#include "game/exit_status.h"

namespace vantrel::app {

using game::ExitStatus;
using enum game::ExitStatus;
using game::kExitStatusCount;

} // namespace vantrel::app
