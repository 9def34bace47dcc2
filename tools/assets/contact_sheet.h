// One overview picture of the whole set, for a person to check it at a glance.
#pragma once

#include "picture_table.h"

#include <QImage>
#include <vector>

namespace vantrel::assets {

// Every picture with its id (or control name) and its size; large pictures are shown
// reduced, with their true size in the caption.
QImage contactSheet(const std::vector<Picture>& pictures);

} // namespace vantrel::assets
