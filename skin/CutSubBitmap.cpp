#include "skin/CutSubBitmap.h"

#include "framework/Gdi.h"

HBITMAP CutSubBitmap(HBITMAP source, int x, int y, int width, int height) noexcept {
    if (source == nullptr || width <= 0 || height <= 0) return nullptr;
    framework::UniqueMemoryDc sourceDc(::CreateCompatibleDC(nullptr));
    framework::UniqueMemoryDc targetDc(::CreateCompatibleDC(nullptr));
    if (!sourceDc || !targetDc) return nullptr;
    framework::SelectScope selectSource(sourceDc.Get(), source);
    // With a DIB section selected, the compatible bitmap is a DIB section of
    // the same format; with a device bitmap, a device bitmap of its depth.
    framework::UniqueBitmap result(::CreateCompatibleBitmap(sourceDc.Get(), width, height));
    if (!result) return nullptr;
    {
        framework::SelectScope selectTarget(targetDc.Get(), result.Get());
        if (!::BitBlt(targetDc.Get(), 0, 0, width, height, sourceDc.Get(), x, y, SRCCOPY)) return nullptr;
    }
    return result.Release();
}
