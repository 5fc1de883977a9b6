#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/PngWriter.h"
#include "tests/support/ZipWriter.h"
#include "tools/cgpack/Publish.h"
#include "update/ReleaseDocument.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A folder of the test's own with a key made by keygen, and packages of
// any version and key.
class Publishing : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::path(testing::TempDir()) / (std::string("cgpack_publish_") + test->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        std::ostringstream out, err;
        ASSERT_EQ(cgpack::Keygen(Path("release.key"), out, err), 0) << err.str();
        m_updateKey = out.str();
        ASSERT_EQ(m_updateKey.size(), 89u) << m_updateKey;
        m_updateKey.pop_back();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    std::string Package(const std::string& name, const std::string& version, const std::string& updateKey) {
        std::string document = "[global]\nlinkCount=1\ntitle=Client " + version + "\nversionUrl=http://u/v.json\n";
        if (!version.empty()) document += "version=" + version + "\n";
        if (!updateKey.empty()) document += "updateKey=" + updateKey + "\n";
        document += "[link1]\nurl=http://a/\ntype=0\n";
        WriteAll(Path(name), testing_support::BuildZipString({{"config/cg.txt", document},
                                                              {"config/main1.png", testing_support::SolidPng(4, 4, 0xff)}}));
        return Path(name);
    }

    int Publish(const std::string& package, const std::string& exe = "", const std::string& key = "release.key") {
        std::ostringstream out, err;
        const int status = cgpack::Publish({Path(key), package, exe, Path("out")}, out, err);
        m_said = out.str() + err.str();
        return status;
    }

    // The release in out/version.json, after its signature verified.
    std::optional<update::Release> Published() const {
        const auto document = update::ReadVersionDocument(ReadAll(m_folder / "out" / "version.json"));
        const auto key = update::ReadUpdateKey(m_updateKey);
        if (!document || !key || !cgpack::VerifyRelease(*key, document->releaseBytes, document->signature))
            return std::nullopt;
        return update::ReadRelease(document->releaseBytes);
    }

    fs::path m_folder;
    std::string m_updateKey;
    std::string m_said;
};

TEST_F(Publishing, KeygenWritesAPrivateFileOnceAndPrintsItsPublicKey) {
    struct stat info {};
    ASSERT_EQ(::stat(Path("release.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string keyText = ReadAll(m_folder / "release.key");
    const auto key = cgpack::ReadKeyFile(keyText);
    ASSERT_TRUE(key);
    EXPECT_EQ(update::WriteUpdateKey(cgpack::PublicKeyOf(*key)), m_updateKey);
    EXPECT_TRUE(cgpack::IsCurvePoint(cgpack::PublicKeyOf(*key)));

    std::ostringstream out, err;
    EXPECT_EQ(cgpack::Keygen(Path("release.key"), out, err), 2);
    EXPECT_NE(err.str().find("exists already"), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
    EXPECT_EQ(ReadAll(m_folder / "release.key"), keyText);

    // A key file read back exactly, CRLF line ends included; nothing else is one.
    std::string crlf = keyText;
    crlf.insert(crlf.find('\n'), "\r");
    EXPECT_EQ(cgpack::ReadKeyFile(crlf), key);
    for (const std::string& bad : {std::string(), keyText.substr(keyText.find('\n') + 1), keyText + "more\n",
                                   keyText.substr(0, keyText.size() - 6) + "\n"}) {
        EXPECT_FALSE(cgpack::ReadKeyFile(bad)) << bad;
    }
}

TEST_F(Publishing, WritesTheFilesAndASignedDocumentWhoseSequenceGrows) {
    const std::string exe = Path("GameClient.exe");
    WriteAll(exe, "MZ" + std::string(200, 'x'));
    ASSERT_EQ(Publish(Package("config.zip", "1.2.0", m_updateKey), exe), 0) << m_said;
    auto release = Published();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.2.0");
    EXPECT_EQ(release->sequence, 1u);
    ASSERT_TRUE(release->program && release->package);
    EXPECT_EQ(release->program->url, "GameClient-1.2.0.exe");
    EXPECT_EQ(release->program->size, 202u);
    EXPECT_EQ(ReadAll(m_folder / "out" / "GameClient-1.2.0.exe"), ReadAll(exe));
    EXPECT_EQ(release->program->sha256, cgpack::Sha256Of(ReadAll(exe)));
    EXPECT_EQ(release->package->url, "config-1.2.0.zip");
    EXPECT_EQ(ReadAll(m_folder / "out" / "config-1.2.0.zip"), ReadAll(m_folder / "config.zip"));
    EXPECT_EQ(release->package->sha256, cgpack::Sha256Of(ReadAll(m_folder / "config.zip")));

    // The next release carries the sequence on; a package alone keeps the program.
    ASSERT_EQ(Publish(Package("next.zip", "1.10", m_updateKey)), 0) << m_said;
    release = Published();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.10");
    EXPECT_EQ(release->sequence, 2u);
    EXPECT_FALSE(release->program);
    ASSERT_TRUE(release->package);
    EXPECT_EQ(release->package->url, "config-1.10.zip");
}

TEST_F(Publishing, RefusesWhatClientsWouldNotTakeAndLeavesTheDocumentAlone) {
    ASSERT_EQ(Publish(Package("config.zip", "2.0", m_updateKey)), 0) << m_said;
    const std::string published = ReadAll(m_folder / "out" / "version.json");
    std::ostringstream ignored;
    ASSERT_EQ(cgpack::Keygen(Path("other.key"), ignored, ignored), 0);
    WriteAll(Path("notes.txt"), "not a program");
    struct Case {
        const char* name;
        std::function<int()> publish;
        const char* says;
    } cases[] = {
        {"no version", [&] { return Publish(Package("a.zip", "", m_updateKey)); }, "not dotted numbers"},
        {"a version of words", [&] { return Publish(Package("a.zip", "2.1-rc1", m_updateKey)); }, "not dotted numbers"},
        {"no update key", [&] { return Publish(Package("a.zip", "2.1", "")); }, "no updateKey"},
        {"another key in the package",
         [&] {
             std::ostringstream out, err;
             fs::remove(Path("third.key"));
             cgpack::Keygen(Path("third.key"), out, err);
             std::string key = out.str();
             key.pop_back();
             return Publish(Package("a.zip", "2.1", key));
         },
         "is not the public key of"},
        {"signed with another key", [&] { return Publish(Package("a.zip", "2.1", m_updateKey), "", "other.key"); },
         "is not the public key of"},
        {"not above the published version", [&] { return Publish(Package("a.zip", "2.0.0", m_updateKey)); },
         "is not above 2.0"},
        {"a program that is none", [&] { return Publish(Package("a.zip", "2.1", m_updateKey), Path("notes.txt")); },
         "not a Windows program"},
        {"a key file that is none", [&] { return Publish(Package("a.zip", "2.1", m_updateKey), "", "notes.txt"); },
         "not a key file"},
        {"a package that is none", [&] { return Publish(Path("notes.txt")); }, "no readable config/cg.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.publish(), 2);
        EXPECT_NE(m_said.find(c.says), std::string::npos) << m_said;
        EXPECT_EQ(ReadAll(m_folder / "out" / "version.json"), published);
    }

    // A document another key signed is no sequence to carry on.
    WriteAll(m_folder / "out" / "version.json", update::WriteVersionDocument("{}", {}));
    EXPECT_EQ(Publish(Package("a.zip", "2.1", m_updateKey)), 2);
    EXPECT_NE(m_said.find("is not signed with this key"), std::string::npos) << m_said;
}

}  // namespace
