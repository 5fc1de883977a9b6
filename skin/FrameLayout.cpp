#include "skin/FrameLayout.h"

#include "util/Saturate.h"

namespace skin {

Offset CentredFramePosition(const Box& wa, int frameWidth, int frameHeight) noexcept {
    return {wa.left + (wa.right - wa.left - frameWidth) / 2, wa.top + (wa.bottom - wa.top - frameHeight) / 2};
}

Box KeepOnWorkArea(const Box& r, const Box& wa) noexcept {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    Box kept = r;
    if (r.left <= wa.left) {
        kept.left = 0;
        kept.right = w;
    } else if (r.right >= wa.right) {
        kept.right = wa.right;
        kept.left = wa.right - w;
    }
    if (r.top <= wa.top) {
        kept.top = 0;
        kept.bottom = h;
    } else if (r.bottom >= wa.bottom) {
        kept.bottom = wa.bottom;
        kept.top = wa.bottom - h;
    }
    return kept;
}

Box StatePictureBox(const Box& resting, int interval, int state) noexcept {
    const long long height = static_cast<long long>(resting.bottom) - resting.top;
    const long long top = resting.top + state * (height + interval);
    return {resting.left, util::Saturate(top), resting.right, util::Saturate(top + height)};
}

}  // namespace skin
