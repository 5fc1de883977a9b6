#pragma once
// The one place where the launcher's two windows are helped along when the
// program runs under Wine; on Windows every function here does nothing.
//
// Windows composes an owned window above its owner, always. Wine's X11
// driver keeps its own z-order right but stacks the X windows by events of
// its own: giving a window the focus raises its X window above all others,
// owned windows included, and the first per-pixel-alpha picture replaces the
// frame's X window by a new one that starts on top. Wine then never restacks
// the companion, because in its own z-order nothing moved (SetWindowPos to
// the top is dropped as a no-op). Hiding it and showing it again without
// activating it maps its X window anew on top. That costs an unmap and a
// repaint: the buttons are gone for some milliseconds (5 to 23 measured under
// Wine 8) each time the frame is activated. A cheaper trick, letting the
// companion go of its owner and moving it below and back above it, restacks
// it under Wine 8 but not under Wine 10, which the 32-bit lane runs; the
// launcher's on-screen test checks both.
//
// Clicks need nothing of their own: the X server hands each click to the X
// window under it by the windows' shapes (Wine shapes the companion's X
// window to its pixels that are not the key colour, the frame's to its
// visible ones), so with the companion back on top a click where the frame
// shows through lands on the frame and drags it. Only input that reaches no
// X window of ours (injected with SendInput, or over a pixel the frame
// leaves transparent too) is hit-tested by Wine over its own z-order, which
// knows no colour key and finds the companion; a player's pointer over the
// picture never takes that road.
#include <windows.h>

namespace skin {

// Under Wine: puts the shown companion's X window back above its owner's,
// once the owner has taken the focus (and with it the top of the X stack),
// and the companion's own popups of its thread (a page's alert, a question
// it asks, which keep it disabled) back above it: else the player would see
// a launcher that takes no clicks and not the box that waits for one. The
// active window and the focus stay where they are.
void RestackCompanionUnderWine(HWND companion) noexcept;

}  // namespace skin
