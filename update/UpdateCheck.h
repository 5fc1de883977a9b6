#pragma once
// One update check, start to end, on the calling thread: the version
// document from versionUrl, its signature, the release it names, and the
// release's files downloaded into the staging area beside the program,
// each checked against its signed size and SHA-256 before it counts.
// Whatever fails leaves the installation as it was: what this check wrote
// is deleted, nothing else is touched, and nothing is shown.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "framework/Http.h"
#include "update/UpdateRules.h"

namespace update {

struct CheckSetup {
    UpdateSource source;
    // The running package's `version`.
    std::string version;
    // The running program and the package it read: what a release replaces.
    std::wstring programPath;
    std::wstring packagePath;
    // Where the program lives: its `update` folder is the staging area.
    std::wstring folder;
    // %LOCALAPPDATA%\<title>: where the installer notice is remembered
    // when the program's folder cannot be written; empty: nowhere, told
    // at every start.
    std::wstring noticeFolder;
};

enum class CheckOutcome {
    Unreachable,      // no document: no answer, not 200, too large, a redirect loop
    Unreadable,       // not a version document, or a release text that cannot be read
    Unverifiable,     // the system cannot verify signatures here
    BadSignature,     // not signed with the package's updateKey
    Refused,          // verified, but not to be taken (see `verdict`)
    AlreadyStaged,    // this very release waits for the next start already
    InstallerNeeded,  // the program's folder cannot be written
    Busy,             // another client of this folder is updating it
    DownloadFailed,   // a file did not come, or not as signed, or could not be written
    Staged,           // complete in the staging area: it starts next time
};

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::Unreachable;
    ReleaseVerdict verdict = ReleaseVerdict::Take;
    // The release's version, once its signature verified.
    std::string version;
    // InstallerNeeded: the player has not been told of this version yet.
    bool tellInstaller = false;
};

// Bytes of the release's files received so far, of `total`.
using ProgressReport = std::function<void(const std::string& version, std::uint64_t received, std::uint64_t total)>;

// `abort` ends the requests under way from another thread; the check then
// fails as after a broken connection.
CheckResult CheckForUpdate(const CheckSetup& setup, framework::HttpAbort& abort, const ProgressReport& progress);

// The staging area's names, in the program's folder.
constexpr wchar_t kStagingFolder[] = L"update";

}  // namespace update
