#include "game/PageScreenshotRules.h"

#include <algorithm>

namespace game {

bool AreaCovered(const Rect& area, const std::vector<Rect>& above) noexcept {
    return std::any_of(above.begin(), above.end(), [&](const Rect& w) {
        return std::max(area.left, w.left) < std::min(area.right, w.right) &&
               std::max(area.top, w.top) < std::min(area.bottom, w.bottom);
    });
}

}  // namespace game
