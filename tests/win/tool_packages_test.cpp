// Packages made by the zip tools operators use, read by the client's own
// package store as start-up and the game window read them. The packages
// and their table come from tests/packages/zip_tools.py, which names their
// folder in GC_TOOL_PACKAGES; without it there is nothing to read.
#include <gtest/gtest.h>
#include <windows.h>
#include "framework/GdiPlus.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "config/ConfigStore.h"
#include "launcher/LauncherRules.h"
#include "tests/win/support/MessageBoxProbe.h"
#include "tests/win/support/TempDir.h"

namespace {

using namespace testing_support;

std::wstring PackagesFolder() {
    wchar_t folder[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"GC_TOOL_PACKAGES", folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything the client reads from a package before and while its windows
// show: the document, the launcher's background and button pictures, the
// game window's skin and logo. False at the first failure.
bool ReadLikeTheClient(config::ConfigStore& store) {
    if (!store.OpenPackage() || !store.LoadDocument("config/cg.txt") || !store.ParseSettings()) return false;
    Gdiplus::Bitmap* raw = nullptr;
    if (!store.LoadPackageBitmap("config/main1.png", &raw)) return false;
    std::unique_ptr<Gdiplus::Bitmap> background(raw);
    for (std::size_t i = 0; i < store.Links().size(); ++i) {
        const int type = store.Links()[i].type;
        if (type < 1 || type > 3) continue;
        for (char state : {'n', 'd', 'o'}) {
            framework::CImage picture;
            if (!store.LoadPackageImage(launcher::LinkPictureName(static_cast<int>(i) + 1, state).c_str(), picture) ||
                picture.IsNull()) {
                return false;
            }
        }
    }
    for (const char* name : {"config/style.png", "config/logo.png"}) {
        framework::CImage picture;
        if (!store.LoadPackageImage(name, picture) || picture.IsNull()) return false;
    }
    return true;
}

TEST(ToolPackages, StoreAndDeflateOpenEveryOtherStopsWithItsBox) {
    const std::wstring folder = PackagesFolder();
    if (folder.empty()) GTEST_SKIP() << "tests/packages/zip_tools.py makes the packages and runs this test";
    // What the table expects of each package: the box the client stops with.
    const std::map<std::string, std::wstring> boxes = {
        {"ok", L""}, {"archive", L"OpenZip失败"}, {"document", L"读取ini文件失败"}};

    std::istringstream table(ReadBytes(folder + L"\\packages.txt"));
    int packages = 0;
    for (std::string file, expected; table >> file >> expected; ++packages) {
        SCOPED_TRACE(file);
        ASSERT_EQ(boxes.count(expected), 1u) << expected;
        const std::string bytes = ReadBytes(folder + L"\\" + std::wstring(file.begin(), file.end()));
        ASSERT_FALSE(bytes.empty());
        TempDir dir;
        dir.Write(L"config.zip", bytes);
        CurrentDirectoryScope cwd(dir.Path());
        MessageBoxWatcher watcher;
        config::ConfigStore store;
        const bool read = ReadLikeTheClient(store);
        const std::vector<SeenMessageBox> seen = watcher.Seen();
        const std::wstring& box = boxes.at(expected);
        EXPECT_EQ(read, box.empty());
        EXPECT_EQ(seen.size(), box.empty() ? 0u : 1u);
        if (!box.empty() && !seen.empty()) {
            EXPECT_EQ(seen[0].caption, L"启动失败");
            EXPECT_EQ(seen[0].text, box);
        }
    }
    EXPECT_GT(packages, 0);
}

}  // namespace
