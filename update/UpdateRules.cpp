#include "update/UpdateRules.h"

#include "update/ReleaseVersion.h"
#include "util/TextCodec.h"

namespace update {
namespace {

// A version is dotted ASCII digits, so its UTF-16 form is its bytes widened.
std::u16string Widened(std::string_view text) { return util::Utf8ToUtf16(text); }

}  // namespace

std::optional<UpdateSource> UpdateSourceOf(std::u16string_view versionUrl, std::u16string_view exeUrl,
                                           std::u16string_view updateKey) {
    if (versionUrl.empty() || updateKey.empty()) return std::nullopt;
    const std::optional<std::array<std::uint8_t, 65>> key = ReadUpdateKey(util::Utf16ToUtf8(updateKey));
    if (!key) return std::nullopt;
    UpdateSource source;
    source.versionUrl = util::Utf16ToUtf8(versionUrl);
    source.exeUrl = util::Utf16ToUtf8(exeUrl);
    source.key = *key;
    return source;
}

bool SameFile(const ReleaseFile& file, const std::optional<InstalledFile>& installed) noexcept {
    return installed && installed->size == file.size && installed->sha256 == file.sha256;
}

ReleaseVerdict JudgeDownload(const Release& release, const Installation& installation) {
    switch (JudgeRelease(release, installation.version, installation.state)) {
        case ReleaseJudgement::Take: break;
        case ReleaseJudgement::UnusableVersion: return ReleaseVerdict::UnusableVersion;
        case ReleaseJudgement::NotNewer: return ReleaseVerdict::NotNewer;
        case ReleaseJudgement::Replayed: return ReleaseVerdict::Replayed;
        case ReleaseJudgement::KnownBad: return ReleaseVerdict::KnownBad;
    }
    const bool programNew = release.program && !SameFile(*release.program, installation.program);
    const bool packageNew = release.package && !SameFile(*release.package, installation.package);
    return programNew || packageNew ? ReleaseVerdict::Take : ReleaseVerdict::NothingNew;
}

bool TellInstallerNeeded(std::string_view releaseVersion, std::string_view told) noexcept {
    return !IsVersion(told) || CompareVersions(releaseVersion, told) > 0;
}

unsigned Percent(std::uint64_t received, std::uint64_t total) noexcept {
    if (total == 0 || received >= total) return 100;
    // Release files are bounded (kMaxReleaseFileBytes), so this cannot overflow.
    return static_cast<unsigned>(received * 100 / total);
}

std::u16string DownloadProgressText(std::string_view version, std::uint64_t received, std::uint64_t total) {
    const std::string percent = std::to_string(Percent(received, total));
    return u"正在下载新版本 " + Widened(version) + u"：" + Widened(percent) + u"%";
}

std::u16string DownloadedText(std::string_view version) {
    return u"新版本 " + Widened(version) + u" 已下载，下次启动时生效";
}

std::u16string InstallerNeededText(std::string_view version) {
    return u"有新版本 " + Widened(version) + u"，请用安装程序安装";
}

}  // namespace update
