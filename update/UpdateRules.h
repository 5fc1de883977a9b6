#pragma once
// What the client decides about a release that verified, and what it tells
// the player about it, apart from any window or download.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/ReleaseDocument.h"
#include "update/UpdateState.h"

namespace update {

// Where releases come from, as the package names them.
struct UpdateSource {
    std::string versionUrl;
    // Where the program is downloaded from instead of the release's own url; empty when not set.
    std::string exeUrl;
    std::array<std::uint8_t, 65> key{};
};

// None unless the package has both versionUrl and a well-formed updateKey:
// without them the client never updates.
std::optional<UpdateSource> UpdateSourceOf(std::u16string_view versionUrl, std::u16string_view exeUrl,
                                           std::u16string_view updateKey);

// A file as it is installed now (the running program, the package read).
struct InstalledFile {
    std::uint64_t size = 0;
    Sha256 sha256{};
};

// What a release is judged against: the running package's `version`, what
// the installation remembers, and the files it would replace (none when
// one cannot be read, which then counts as different).
struct Installation {
    std::string version;
    UpdateState state;
    std::optional<InstalledFile> program, package;
};

// Why a verified release is not downloaded; Take when it is.
enum class ReleaseVerdict {
    Take,
    UnusableVersion,  // its version is not dotted numbers
    NotNewer,         // not above the running package's version
    Replayed,         // a sequence below the highest this installation accepted
    KnownBad,         // a version that once failed to start here
    NothingNew,       // every file it names is already installed
};

ReleaseVerdict JudgeDownload(const Release& release, const Installation& installation);

// Whether a file the release names is the one installed.
bool SameFile(const ReleaseFile& file, const std::optional<InstalledFile>& installed) noexcept;

// The installer notice goes once per release: again only for a version
// above the one last told (`told` empty when none was).
bool TellInstallerNeeded(std::string_view releaseVersion, std::string_view told) noexcept;

// The title band's texts while a release comes and once it has.
std::u16string DownloadProgressText(std::string_view version, std::uint64_t received, std::uint64_t total);
std::u16string DownloadedText(std::string_view version);
std::u16string InstallerNeededText(std::string_view version);

// Whole percent of `total`, 0 to 100.
unsigned Percent(std::uint64_t received, std::uint64_t total) noexcept;

}  // namespace update
