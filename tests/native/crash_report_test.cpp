#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "app/CrashReport.h"

namespace {

using namespace app;

TEST(CrashFiles, StemsNameTheMomentAndSortAsItDoes) {
    EXPECT_EQ(CrashFileStem({2026, 12, 16, 5, 7, 9, 42}), "crash-2026-12-16_05-07-09-042");
    EXPECT_LT(CrashFileStem({2026, 12, 16, 5, 7, 9, 42}), CrashFileStem({2026, 12, 16, 5, 7, 9, 43}));
    EXPECT_LT(CrashFileStem({2026, 9, 30, 23, 59, 59, 999}), CrashFileStem({2026, 10, 1, 0, 0, 0, 0}));
    EXPECT_TRUE(IsCrashFileStem("crash-2026-12-16_05-07-09-042"));
    for (const char* other : {"crash-2026-12-16_05-07-09-04", "crash-2026-12-16-05-07-09-042", "Crash-2026-12-16_05-07-09-042",
                              "crash-2026-12-16_05-07-09-042x", "crash-2026-1a-16_05-07-09-042", "notes", ""}) {
        EXPECT_FALSE(IsCrashFileStem(other)) << other;
    }
}

TEST(CrashFiles, TheNewestTenStayAndOtherFilesAreNeverTouched) {
    std::vector<std::string> stems;
    for (int i = 12; i >= 0; --i) stems.push_back(CrashFileStem({2026, 12, 16, 5, 0, i, 0}));
    stems.push_back("player notes");
    stems.push_back(stems[0]);  // a dump and its text give the same stem
    const std::vector<std::string> gone = CrashStemsToRemove(stems);
    EXPECT_EQ(gone, (std::vector<std::string>{CrashFileStem({2026, 12, 16, 5, 0, 0, 0}),
                                              CrashFileStem({2026, 12, 16, 5, 0, 1, 0}),
                                              CrashFileStem({2026, 12, 16, 5, 0, 2, 0})}));
    stems.resize(10);
    EXPECT_TRUE(CrashStemsToRemove(stems).empty());
    EXPECT_TRUE(CrashStemsToRemove({}).empty());
}

TEST(CrashReportText, NamesTheFaultAndEachFrameAndReadsBack) {
    CrashFacts facts;
    facts.product = "幻龙传说";
    facts.version = "1.2";
    facts.code = 0xC0000005u;
    facts.where = {"GameClient.exe", 0x1a2b};
    facts.threadId = 77;
    facts.stack = {{"GameClient.exe", 0x1a2b}, {"", 0x0}, {"KERNEL32.dll", 0xfedcba9876}};
    const std::string text = CrashReportText(facts);
    EXPECT_NE(text.find("product: 幻龙传说\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("version: 1.2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("exception: 0xC0000005 (access violation)\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("address: GameClient.exe+0x1a2b\r\n"), std::string::npos) << text;

    const std::vector<ReportFrame> frames = ReadReportFrames(text);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].number, static_cast<int>(i));
        EXPECT_EQ(frames[i].location.module, facts.stack[i].module);
        EXPECT_EQ(frames[i].location.offset, facts.stack[i].offset);
    }
}

TEST(CrashReportText, ReadingSkipsWhatIsNoFrame) {
    const std::string text =
        "#x GameClient.exe+0x10\n#1 GameClient.exe\n#2 +0x10\n#3 a.dll+0xZZ\n#4 a.dll+0x\n"
        "#5 a.dll+0x11111111111111111\n\t#6 My Game.exe+0xAbC \r\n";
    const std::vector<ReportFrame> frames = ReadReportFrames(text);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].number, 6);
    EXPECT_EQ(frames[0].location.module, "My Game.exe");
    EXPECT_EQ(frames[0].location.offset, 0xabcu);
    EXPECT_STREQ(ExceptionName(0xC00000FDu), "stack overflow");
    EXPECT_STREQ(ExceptionName(0x12345678u), "unknown");
}

TEST(CrashReply, OnlyACrashSoonAfterACrashRestartStopsTheLoop) {
    EXPECT_EQ(ChooseCrashReply(false, 0), CrashReply::OfferRestart);
    EXPECT_EQ(ChooseCrashReply(true, 0), CrashReply::CannotStart);
    EXPECT_EQ(ChooseCrashReply(true, kCrashLoopWindowMs - 1), CrashReply::CannotStart);
    EXPECT_EQ(ChooseCrashReply(true, kCrashLoopWindowMs), CrashReply::OfferRestart);
}

std::string Gunzip(const std::string& data) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + 15), Z_OK);
    std::string out(data.size() * 20 + 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

TEST(CrashUpload, TheBodyIsAFormWithTheDumpWholeAndGzipRoundTrips) {
    std::string dump = std::string("MDMP\x93\xa7", 6) + std::string(3000, '\0') + "\r\n--\r\n" + std::string(1, '\xff');
    const std::string boundary = UploadBoundary(dump, 5);
    EXPECT_EQ(dump.find(boundary), std::string::npos);
    const std::string body = MinidumpUploadBody(dump, "Game", "1.0", boundary);
    EXPECT_EQ(body.rfind("--" + boundary + "\r\n", 0), 0u);
    EXPECT_NE(body.find("name=\"prod\"\r\n\r\nGame\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"ver\"\r\n\r\n1.0\r\n"), std::string::npos);
    const std::string fileHeader = "name=\"upload_file_minidump\"; filename=\"crash.dmp\"\r\n"
                                   "Content-Type: application/octet-stream\r\n\r\n";
    const std::size_t at = body.find(fileHeader);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(body.substr(at + fileHeader.size(), dump.size()), dump);
    EXPECT_EQ(body.substr(at + fileHeader.size() + dump.size()), "\r\n--" + boundary + "--\r\n");

    std::string zipped;
    ASSERT_TRUE(Gzip(body, zipped));
    EXPECT_EQ(zipped.substr(0, 2), "\x1f\x8b");
    EXPECT_LT(zipped.size(), body.size() / 4);
    EXPECT_EQ(Gunzip(zipped), body);
    ASSERT_TRUE(Gzip("", zipped));
    EXPECT_EQ(Gunzip(zipped), "");
}

}  // namespace
