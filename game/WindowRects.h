#pragma once
// The layout's rectangles as the window system takes them, and back.
#include <windows.h>

#include "game/GameLayout.h"

namespace game {

inline RECT ToRect(const Rect& r) noexcept { return RECT{r.left, r.top, r.right, r.bottom}; }
inline Rect ToBox(const RECT& r) noexcept { return Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace game
