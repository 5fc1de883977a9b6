#include "update/UpdateState.h"

#include <algorithm>
#include <optional>

#include "update/JsonText.h"
#include "update/ReleaseVersion.h"

namespace update {

UpdateState ReadUpdateState(std::string_view text) {
    UpdateState state;
    const std::optional<Json::Value> root = ReadJsonObject(text, kMaxStateBytes);
    if (!root) return state;
    const Json::Value& sequence = (*root)["highestSequence"];
    if (sequence.isUInt64()) state.highestSequence = sequence.asUInt64();
    const Json::Value& bad = (*root)["badVersions"];
    if (bad.isArray()) {
        for (const Json::Value& version : bad) {
            if (version.isString() && IsVersion(version.asString())) RecordBadVersion(state, version.asString());
        }
    }
    return state;
}

std::string WriteUpdateState(const UpdateState& state) {
    Json::Value root(Json::objectValue);
    root["highestSequence"] = Json::Value(static_cast<Json::UInt64>(state.highestSequence));
    Json::Value& bad = root["badVersions"] = Json::Value(Json::arrayValue);
    for (const std::string& version : state.badVersions) bad.append(version);
    return WriteJsonLine(root);
}

bool IsBadVersion(const UpdateState& state, std::string_view version) noexcept {
    return std::any_of(state.badVersions.begin(), state.badVersions.end(),
                       [version](const std::string& bad) { return CompareVersions(bad, version) == 0; });
}

void RecordBadVersion(UpdateState& state, std::string_view version) {
    if (!IsVersion(version) || IsBadVersion(state, version)) return;
    state.badVersions.emplace_back(version);
    if (state.badVersions.size() > kMaxBadVersions) {
        state.badVersions.erase(state.badVersions.begin(),
                                state.badVersions.end() - static_cast<std::ptrdiff_t>(kMaxBadVersions));
    }
}

void RecordAccepted(UpdateState& state, std::uint64_t sequence) noexcept {
    state.highestSequence = std::max(state.highestSequence, sequence);
}

ReleaseJudgement JudgeRelease(const Release& release, std::string_view runningVersion, const UpdateState& state) {
    if (!IsVersion(release.version)) return ReleaseJudgement::UnusableVersion;
    // A running version that is no version ranks as none: any release is above it.
    if (CompareVersions(release.version, IsVersion(runningVersion) ? runningVersion : std::string_view()) <= 0) {
        return ReleaseJudgement::NotNewer;
    }
    if (release.sequence < state.highestSequence) return ReleaseJudgement::Replayed;
    if (IsBadVersion(state, release.version)) return ReleaseJudgement::KnownBad;
    return ReleaseJudgement::Take;
}

}  // namespace update
