#pragma once
// The client's start with a release staged in the update folder. Before any
// window and before the package is read, the process that holds the
// folder's lock finishes or undoes whatever an earlier start left half done
// (update/Swap.h), verifies the staged release again as if it had never
// seen it (the signature with the installed package's updateKey, a version
// above the installed one, a sequence not below the highest accepted, not a
// version found bad, every file with its signed size and SHA-256), and
// refused, removes it and changes nothing else. Accepted, it puts the new
// program and package in place, starts the new program as the player
// started this one and waits for its first window: healthy, the old files
// go and this process ends; exited, crashed or silent for too long, the old
// files go back, the version is remembered as bad, and this process carries
// on as the release that was there.
#include <windows.h>

#include <string>

namespace update {

// What this process was given, to pass on to the program it starts.
struct StartHandover {
    bool soundOff = false;
    bool afterCrash = false;
    std::wstring arguments;  // after the program's name
};

enum class StartOutcome {
    CarryOn,     // this process goes on as the release in place
    HandedOver,  // another process runs the release in place: this one ends without a window
};

// How long a new release's first start may take to show its window.
constexpr DWORD kTrialTimeoutMs = 60000;

StartOutcome TakeStagedRelease(const StartHandover& handover) noexcept;

// Whether this start is a new release's first, watched by the process that
// put it in place. Read once at start: the variable is removed, so that
// nothing this process starts inherits it.
bool TakeTrialHandover() noexcept;
// Tells the watching process that the first window shows and the package
// was read; once, and nothing when this start is no trial.
void ReportHealthy() noexcept;

}  // namespace update
