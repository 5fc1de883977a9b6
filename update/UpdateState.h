#pragma once
// What an installation remembers about updates (update\state.json): the
// highest release sequence it has accepted, so that a replayed older version
// document is refused, and the versions that failed their first start, which
// are never taken again. The file may be damaged (a disk full, a power cut
// on a system that lost the write): the reader keeps whatever it can read,
// and an unreadable file is an installation that remembers nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "update/ReleaseDocument.h"

namespace update {

struct UpdateState {
    std::uint64_t highestSequence = 0;
    // Oldest first; at most kMaxBadVersions.
    std::vector<std::string> badVersions;
};

// The bad versions kept; the oldest are forgotten first (versions only grow,
// so an old bad one is below every release still to come).
constexpr std::size_t kMaxBadVersions = 32;
// A state file larger than this is not one this client wrote.
constexpr std::size_t kMaxStateBytes = 16 * 1024;

UpdateState ReadUpdateState(std::string_view text);
std::string WriteUpdateState(const UpdateState& state);

// Versions compare as numbers: "1.2" found bad is "1.2.0" too.
bool IsBadVersion(const UpdateState& state, std::string_view version) noexcept;
void RecordBadVersion(UpdateState& state, std::string_view version);
// The release's sequence becomes the highest accepted, never lowering it.
void RecordAccepted(UpdateState& state, std::uint64_t sequence) noexcept;

// Whether a release whose signature verified may replace the running one.
enum class ReleaseJudgement {
    Take,
    UnusableVersion,  // its version is not dotted numbers
    NotNewer,         // not above the running package's version
    Replayed,         // its sequence is below the highest this installation accepted
    KnownBad,         // it failed its first start here before
};
ReleaseJudgement JudgeRelease(const Release& release, std::string_view runningVersion, const UpdateState& state);

}  // namespace update
