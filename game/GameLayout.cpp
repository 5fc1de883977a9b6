#include "game/GameLayout.h"

#include <algorithm>

#include "skin/FrameLayout.h"
#include "util/Saturate.h"

namespace game {

Point MinimumSize(int minGameWidth, int minGameHeight, const Rect& workArea) noexcept {
    return {std::min(minGameWidth, workArea.Width()), std::min(minGameHeight, workArea.Height())};
}

Rect RestoreRect(const Rect& workArea, int minGameWidth, int minGameHeight) noexcept {
    const long long left =
        workArea.left + std::max(0LL, (static_cast<long long>(workArea.Width()) - minGameWidth) / 2);
    const long long top =
        workArea.top + std::max(0LL, (static_cast<long long>(workArea.Height()) - minGameHeight) / 2);
    return {util::Saturate(left), util::Saturate(top), util::Saturate(left + minGameWidth),
            util::Saturate(top + minGameHeight)};
}

Rect FullScreenRect(const Rect& window, const Rect& clientOnScreen, const Rect& monitor) noexcept {
    return {window.left - clientOnScreen.left + monitor.left, window.top - clientOnScreen.top + monitor.top,
            window.right - clientOnScreen.right + monitor.right, window.bottom - clientOnScreen.bottom + monitor.bottom};
}

Rect InitialBrowserRect(const EdgeSizes& e, const Rect& workArea) noexcept {
    return {e.w[3], e.h[1], workArea.Width() - e.w[4], workArea.Height() - e.h[6]};
}

Point InitialButtonPosition(int entryX, int entryY, int type, const Rect& workArea) noexcept {
    const long long x = type == kLeftAnchoredType ? entryX : static_cast<long long>(workArea.right) + entryX;
    return {util::Saturate(x), util::Saturate(static_cast<long long>(workArea.top) + entryY)};
}

Point ButtonPosition(int entryX, int entryY, int type, int windowWidth, bool maximised,
                     const EdgeSizes& e) noexcept {
    long long x;
    if (type == kLeftAnchoredType) {
        x = maximised ? entryX : static_cast<long long>(entryX) + e.w[3];
    } else {
        x = maximised ? static_cast<long long>(windowWidth) + entryX
                      : static_cast<long long>(windowWidth) + entryX - e.w[4];
    }
    return {util::Saturate(x), entryY};
}

Rect TitleRect(int titlex, int titley, int titleWidth, int titleHeight) noexcept {
    return {titlex, titley, util::Saturate(static_cast<long long>(titlex) + titleWidth),
            util::Saturate(static_cast<long long>(titley) + titleHeight)};
}

Rect ButtonStatePicture(const Rect& resting, int interval, int state) noexcept {
    const skin::Box box = skin::StatePictureBox({resting.left, resting.top, resting.right, resting.bottom}, interval, state);
    return {box.left, box.top, box.right, box.bottom};
}

Rect CheckBoxRect(Point button) noexcept {
    const long long x = button.x, y = button.y;
    return {util::Saturate(x - 20), util::Saturate(y + 3), util::Saturate(x - 6), util::Saturate(y + 17)};
}

Rect BrowserRect(int windowWidth, int windowHeight, bool maximised, const EdgeSizes& e) noexcept {
    if (maximised) return {0, e.h[1], windowWidth, windowHeight};
    return {e.w[3], e.h[1], windowWidth - e.w[4], windowHeight - e.h[6]};
}

std::vector<FramePiece> FramePieces(int cw, int ch, WindowState state, const EdgeSizes& e) {
    const int* w = e.w;
    const int* h = e.h;
    switch (state) {
        case WindowState::FullScreen:
            return {};
        case WindowState::Maximised:
            return {{1, {0, 0, cw, h[1]}}};
        case WindowState::Normal:
            break;
    }
    return {
        {0, {0, 0, w[0], h[0]}},
        {2, {cw - w[2], 0, cw, h[2]}},
        {1, {w[0], 0, cw - w[2], h[1]}},
        {3, {0, h[0], w[3], ch - h[5]}},
        {4, {cw - w[4], h[2], cw, ch - h[7]}},
        {5, {0, ch - h[5], w[5], ch}},
        {7, {cw - w[7], ch - h[7], cw, ch}},
        {6, {w[5], ch - h[6], cw - w[7], ch}},
    };
}

int HitTest(Point p, const Rect& r, WindowState state, const EdgeSizes& e) noexcept {
    if (state != WindowState::Normal) return kHitClient;
    const int* w = e.w;
    const int* h = e.h;
    if (p.x <= r.left + w[0] && p.y <= r.top + h[0]) return kHitTopLeft;
    if (p.x >= r.right - w[2] && p.y <= r.top + h[2]) return kHitTopRight;
    if (p.x <= r.left + w[5] && p.y >= r.bottom - h[5]) return kHitBottomLeft;
    if (p.x >= r.right - w[7] && p.y >= r.bottom - h[7]) return kHitBottomRight;
    if (p.x <= r.left + w[3]) return kHitLeft;
    if (p.x >= r.right - w[4]) return kHitRight;
    if (p.y >= r.bottom - h[6]) return kHitBottom;
    if (p.y >= r.top && p.y <= r.top + h[1]) return kHitCaption;
    return kHitClient;
}

CursorShape CursorForHitCode(int hitCode) noexcept {
    switch (hitCode) {
        case kHitLeft:
        case kHitRight:
            return CursorShape::SizeWE;
        case kHitTop:
        case kHitBottom:
            return CursorShape::SizeNS;
        case kHitTopLeft:
        case kHitBottomRight:
            return CursorShape::SizeNWSE;
        case kHitTopRight:
        case kHitBottomLeft:
            return CursorShape::SizeNESW;
        default:
            return CursorShape::Arrow;
    }
}

bool InTopBand(int screenY, int normalTop, int topBandHeight) noexcept {
    return normalTop < screenY && screenY < normalTop + topBandHeight;
}

Rect UserNameRect(int anchorX, const Rect& titleRect) noexcept {
    return {util::Saturate(static_cast<long long>(anchorX) - 100), titleRect.top, anchorX, titleRect.bottom};
}

Point ChatWindowPosition(const Rect& workArea, int width, int height) noexcept {
    return {workArea.left + (workArea.Width() - width) / 2, workArea.top + (workArea.Height() - height) / 2};
}

Rect CorrectSizing(Rect r, int minWidth, int minHeight) noexcept {
    if (r.Width() < minWidth) r.right = r.left + minWidth;
    if (r.Height() < minHeight) r.bottom = r.top + minHeight;
    return r;
}

}  // namespace game
