#include <gtest/gtest.h>

#include <string>

#include "game/ScreenshotNaming.h"

namespace {

using game::CalendarTime;
using game::SafeFileName;
using game::ScreenshotPathFor;

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

TEST(SafeFileName, ForbiddenCharactersBecomeUnderscoresAndDevicesGetOne) {
    const struct {
        const wchar_t* title;
        const wchar_t* name;
    } cases[] = {
        {L"幻龙传说", L"幻龙传说"},
        {L"a<b>c:d\"e/f\\g|h?i*j", L"a_b_c_d_e_f_g_h_i_j"},
        {L"tab\there\x1f", L"tab_here_"},
        {L"龙 ver. 2. . ", L"龙 ver. 2"},
        {L" leading blanks stay", L" leading blanks stay"},
        {L"CON", L"CON_"},
        {L"con.txt", L"con_.txt"},
        {L"CON .txt", L"CON_ .txt"},
        {L"Aux . ", L"Aux_"},
        {L"COM1", L"COM1_"},
        {L"lpt9", L"lpt9_"},
        {L"COM0", L"COM0"},
        {L"CONSOLE", L"CONSOLE"},
        {L"NUL ", L"NUL_"},
        {L"a:b", L"a_b"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.title, L"GameClient"), c.name) << Narrow(c.title);
    for (const wchar_t* nothing : {L"", L"...", L" . ", L"  "}) {
        EXPECT_EQ(SafeFileName(nothing, L"GameClient"), L"GameClient") << Narrow(nothing);
    }
}

const CalendarTime kMorning{2024, 3, 5, 7, 8, 9};

TEST(ScreenshotPath, FolderAndFileAreNamedAfterTheGameAndTheSecond) {
    const auto first = ScreenshotPathFor(L"C:\\Users\\p\\Pictures", L"幻龙传说", kMorning, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->folder, L"C:\\Users\\p\\Pictures\\幻龙传说");
    EXPECT_EQ(first->file, L"C:\\Users\\p\\Pictures\\幻龙传说\\幻龙传说 2024-03-05 07-08-09.png");
    const auto second = ScreenshotPathFor(L"C:\\Users\\p\\Pictures", L"幻龙传说", kMorning, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->folder, first->folder);
    EXPECT_EQ(second->file, L"C:\\Users\\p\\Pictures\\幻龙传说\\幻龙传说 2024-03-05 07-08-09 (2).png");
    EXPECT_EQ(ScreenshotPathFor(L"C:\\P", L"g", kMorning, 999)->file, L"C:\\P\\g\\g 2024-03-05 07-08-09 (999).png");
    EXPECT_EQ(ScreenshotPathFor(L"C:\\P", L"g", CalendarTime{2031, 12, 31, 23, 59, 59}, 1)->file,
              L"C:\\P\\g\\g 2031-12-31 23-59-59.png");
    // A Pictures folder at the root of a drive.
    EXPECT_EQ(ScreenshotPathFor(L"D:\\", L"g", kMorning, 1)->folder, L"D:\\g");
    for (int attempt : {0, -1, 1000}) EXPECT_FALSE(ScreenshotPathFor(L"C:\\P", L"g", kMorning, attempt)) << attempt;
    EXPECT_FALSE(ScreenshotPathFor(L"", L"g", kMorning, 1));
}

TEST(ScreenshotPath, ALongNameIsCutTheSameWayForEveryAttempt) {
    const std::wstring pictures = L"C:\\Users\\" + std::wstring(40, L'u') + L"\\Pictures";
    const std::wstring name(200, L'a');
    const auto first = ScreenshotPathFor(pictures, name, kMorning, 1);
    const auto last = ScreenshotPathFor(pictures, name, kMorning, 999);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->folder, last->folder);
    EXPECT_LE(last->file.size(), 259u);
    const std::wstring cut = first->folder.substr(pictures.size() + 1);
    EXPECT_GT(cut.size(), 50u);
    EXPECT_EQ(first->file, first->folder + L"\\" + cut + L" 2024-03-05 07-08-09.png");
}

TEST(ScreenshotPath, ACutNeverLeavesAnUnsafeName) {
    // The room left for a name with a 200-character Pictures folder.
    const std::wstring pictures = L"C:\\" + std::wstring(197, L'p');
    const auto room = ScreenshotPathFor(pictures, std::wstring(100, L'n'), kMorning, 1);
    ASSERT_TRUE(room);
    const std::size_t length = room->folder.size() - pictures.size() - 1;
    ASSERT_GE(length, 4u);

    // Cut to a device's name, with blanks or dots at the end, or in a surrogate pair.
    const std::wstring device = L"CON" + std::wstring(length - 3, L' ') + L"tail";
    EXPECT_EQ(ScreenshotPathFor(pictures, device, kMorning, 1)->folder, pictures + L"\\CON_");
    const std::wstring dots = L"ab" + std::wstring(length - 2, L'.') + L"cd";
    EXPECT_EQ(ScreenshotPathFor(pictures, dots, kMorning, 1)->folder, pictures + L"\\ab");
    std::wstring pair(length - 1, L'x');
    pair += wchar_t(0xD83D);
    pair += wchar_t(0xDE00);
    EXPECT_EQ(ScreenshotPathFor(pictures, pair, kMorning, 1)->folder, pictures + L"\\" + std::wstring(length - 1, L'x'));
    EXPECT_FALSE(ScreenshotPathFor(pictures, std::wstring(length, L'.') + L"x", kMorning, 1)) << "nothing left";
}

TEST(ScreenshotPath, NoRoomAtAllIsNoPath) {
    EXPECT_FALSE(ScreenshotPathFor(L"C:\\" + std::wstring(240, L'p'), L"game", kMorning, 1));
}

}  // namespace
