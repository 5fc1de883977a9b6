#include <gtest/gtest.h>

#include <string>

#include "update/UpdateRules.h"

namespace {

using update::Installation;
using update::InstalledFile;
using update::Release;
using update::ReleaseFile;
using update::ReleaseVerdict;

update::Sha256 HashOf(std::uint8_t seed) {
    update::Sha256 hash{};
    hash.fill(seed);
    return hash;
}

ReleaseFile FileOf(std::uint8_t seed, std::uint64_t size) {
    ReleaseFile file;
    file.url = "file";
    file.size = size;
    file.sha256 = HashOf(seed);
    return file;
}

// Installed: program 1 (100 bytes), package 2 (50 bytes), version 1.2,
// sequence 7 accepted, 1.4 found bad.
Installation Installed() {
    Installation installed;
    installed.version = "1.2";
    installed.state.highestSequence = 7;
    installed.state.badVersions = {"1.4"};
    installed.program = InstalledFile{100, HashOf(1)};
    installed.package = InstalledFile{50, HashOf(2)};
    return installed;
}

TEST(UpdateRules, JudgesAReleaseAgainstTheInstallation) {
    struct Case {
        const char* name;
        const char* version;
        std::uint64_t sequence;
        std::optional<ReleaseFile> program, package;
        ReleaseVerdict verdict;
    } cases[] = {
        {"higher, new program", "1.3", 8, FileOf(9, 100), std::nullopt, ReleaseVerdict::Take},
        {"higher, new package", "1.10", 8, std::nullopt, FileOf(9, 50), ReleaseVerdict::Take},
        {"same sequence again", "1.3", 7, FileOf(9, 100), FileOf(2, 50), ReleaseVerdict::Take},
        {"package of another size", "1.3", 8, std::nullopt, FileOf(2, 51), ReleaseVerdict::Take},
        {"equal", "1.2.0", 8, FileOf(9, 100), std::nullopt, ReleaseVerdict::NotNewer},
        {"lower", "1.1.9", 8, FileOf(9, 100), std::nullopt, ReleaseVerdict::NotNewer},
        {"replayed", "1.3", 6, FileOf(9, 100), std::nullopt, ReleaseVerdict::Replayed},
        {"bad", "1.4.0", 9, FileOf(9, 100), std::nullopt, ReleaseVerdict::KnownBad},
        {"nothing new", "1.3", 8, FileOf(1, 100), FileOf(2, 50), ReleaseVerdict::NothingNew},
        {"not a version", "1.3b", 8, FileOf(9, 100), std::nullopt, ReleaseVerdict::UnusableVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Release release;
        release.version = c.version;
        release.sequence = c.sequence;
        release.program = c.program;
        release.package = c.package;
        EXPECT_EQ(update::JudgeDownload(release, Installed()), c.verdict);
    }
}

// Whatever cannot be read here is replaced; a package without a version is
// below every release.
TEST(UpdateRules, AnUnreadableFileOrAMissingVersionCountsAsOld) {
    Installation installed = Installed();
    installed.program.reset();
    installed.version.clear();
    Release release;
    release.version = "0.1";
    release.sequence = 1;
    release.program = FileOf(1, 100);
    installed.state.highestSequence = 0;
    EXPECT_EQ(update::JudgeDownload(release, installed), ReleaseVerdict::Take);
}

// Only a package with both its address and a well-formed key updates.
TEST(UpdateRules, UpdatesOnlyWithBothTheAddressAndTheKey) {
    std::array<std::uint8_t, 65> point{};
    point[0] = 4;
    for (std::size_t i = 1; i < point.size(); ++i) point[i] = static_cast<std::uint8_t>(i);
    const std::string keyText = update::WriteUpdateKey(point);
    const std::u16string key(keyText.begin(), keyText.end());
    const std::u16string url = u"http://example.com/game/version.json";

    const std::optional<update::UpdateSource> source = update::UpdateSourceOf(url, u"http://cdn/exe", key);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->versionUrl, "http://example.com/game/version.json");
    EXPECT_EQ(source->exeUrl, "http://cdn/exe");
    EXPECT_EQ(source->key, point);
    EXPECT_TRUE(update::UpdateSourceOf(url, u"", key));

    EXPECT_FALSE(update::UpdateSourceOf(u"", u"", key));
    EXPECT_FALSE(update::UpdateSourceOf(url, u"", u""));
    EXPECT_FALSE(update::UpdateSourceOf(url, u"", key.substr(4)));
    EXPECT_FALSE(update::UpdateSourceOf(url, u"", u"not a key"));
}

TEST(UpdateRules, TellsOfTheInstallerOncePerVersion) {
    EXPECT_TRUE(update::TellInstallerNeeded("1.3", ""));
    EXPECT_TRUE(update::TellInstallerNeeded("1.3", "garbage"));
    EXPECT_TRUE(update::TellInstallerNeeded("1.10", "1.9"));
    EXPECT_FALSE(update::TellInstallerNeeded("1.3", "1.3.0"));
    EXPECT_FALSE(update::TellInstallerNeeded("1.3", "1.4"));
}

TEST(UpdateRules, ProgressTexts) {
    EXPECT_EQ(update::Percent(0, 200), 0u);
    EXPECT_EQ(update::Percent(199, 200), 99u);
    EXPECT_EQ(update::Percent(200, 200), 100u);
    EXPECT_EQ(update::Percent(0, 0), 100u);
    EXPECT_EQ(update::Percent(update::kMaxReleaseFileBytes * 2 - 1, update::kMaxReleaseFileBytes * 2), 99u);
    EXPECT_EQ(update::DownloadProgressText("1.3", 45, 100), u"正在下载新版本 1.3：45%");
    EXPECT_EQ(update::DownloadedText("1.3"), u"新版本 1.3 已下载，下次启动时生效");
    EXPECT_EQ(update::InstallerNeededText("1.3"), u"有新版本 1.3，请用安装程序安装");
}

}  // namespace
