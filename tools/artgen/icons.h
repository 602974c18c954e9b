// The game's application icons: the emblem on a framed night-blue tile, at every size the
// desktop asks for.
#pragma once

#include <vector>

#include "tools/artgen/pictures.h"

namespace artgen {

// Icon edge lengths in pixels, as installed under share/icons/hicolor/<size>x<size>/apps.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// One icon per size of kIconSizes, named "<size>.png". Each is drawn at its own size (not
// scaled down from a large one), so edges stay sharp at 32 pixels.
std::vector<Picture> MakeIcons();

}  // namespace artgen
