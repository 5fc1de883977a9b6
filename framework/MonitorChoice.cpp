#include "framework/MonitorChoice.h"

#include <algorithm>
#include <cstdint>

namespace framework {
namespace {

std::int64_t Overlap(const ScreenBox& a, const ScreenBox& b) noexcept {
    const std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// How far apart two boxes are along one axis; 0 when their spans meet.
std::int64_t Gap(int lowA, int highA, int lowB, int highB) noexcept {
    if (highA <= lowB) return std::int64_t{lowB} - highA;
    if (highB <= lowA) return std::int64_t{lowA} - highB;
    return 0;
}

// The square of the distance between the boxes' nearest points.
std::int64_t DistanceSquared(const ScreenBox& a, const ScreenBox& b) noexcept {
    const std::int64_t dx = Gap(a.left, a.right, b.left, b.right);
    const std::int64_t dy = Gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

}  // namespace

std::size_t MonitorOfWindow(const ScreenBox& window, const std::vector<MonitorArea>& monitors) noexcept {
    std::size_t best = 0;
    std::int64_t bestOverlap = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t overlap = Overlap(window, monitors[i].monitor);
        if (overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    if (bestOverlap > 0) return best;
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        if (DistanceSquared(window, monitors[i].monitor) < DistanceSquared(window, monitors[best].monitor)) best = i;
    }
    return best;
}

}  // namespace framework
