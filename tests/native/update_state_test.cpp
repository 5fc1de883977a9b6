#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/UpdateState.h"

namespace {

using update::ReleaseJudgement;
using update::UpdateState;

TEST(UpdateState, WhatIsWrittenReadsBackAndADamagedFileKeepsWhatCanBeRead) {
    UpdateState state;
    state.highestSequence = 18446744073709551615ull;
    state.badVersions = {"1.2", "1.10.3"};
    const UpdateState back = update::ReadUpdateState(update::WriteUpdateState(state));
    EXPECT_EQ(back.highestSequence, state.highestSequence);
    EXPECT_EQ(back.badVersions, state.badVersions);

    struct Case {
        std::string text;
        std::uint64_t sequence;
        std::vector<std::string> bad;
    } cases[] = {
        {"", 0, {}},
        {std::string("\0\0\0\0", 4), 0, {}},
        {R"({"highestSequence": 7, "badVersions": ["1.2"])", 0, {}},  // cut short
        {"[7]", 0, {}},
        {R"({"highestSequence": -3, "badVersions": ["1.2"]})", 0, {"1.2"}},
        {R"({"highestSequence": "7", "badVersions": "1.2"})", 0, {}},
        {R"({"highestSequence": 7.5})", 0, {}},
        {R"({"highestSequence": 7, "badVersions": [1, null, "", "1.x", "2.0", {"v": "3"}, "2.0.0"]})", 7, {"2.0"}},
        {R"({"highestSequence": 9, "later": {"a": 1}})", 9, {}},
        {"{\"highestSequence\": 5, \"badVersions\": [\"" + std::string(20000, '1') + "\"]}", 0, {}},
    };
    for (const Case& c : cases) {
        const UpdateState read = update::ReadUpdateState(c.text);
        EXPECT_EQ(read.highestSequence, c.sequence) << c.text;
        EXPECT_EQ(read.badVersions, c.bad) << c.text;
    }
}

TEST(UpdateState, BadVersionsCompareAsNumbersAndTheOldestAreForgottenFirst) {
    UpdateState state;
    update::RecordBadVersion(state, "1.2");
    update::RecordBadVersion(state, "1.2.0");
    update::RecordBadVersion(state, "not a version");
    EXPECT_EQ(state.badVersions, std::vector<std::string>{"1.2"});
    EXPECT_TRUE(update::IsBadVersion(state, "1.2.0.0"));
    EXPECT_FALSE(update::IsBadVersion(state, "1.20"));
    EXPECT_FALSE(update::IsBadVersion(state, ""));

    for (int i = 0; i < 40; ++i) update::RecordBadVersion(state, "3." + std::to_string(i));
    ASSERT_EQ(state.badVersions.size(), update::kMaxBadVersions);
    EXPECT_FALSE(update::IsBadVersion(state, "1.2"));
    EXPECT_FALSE(update::IsBadVersion(state, "3.7"));
    EXPECT_TRUE(update::IsBadVersion(state, "3.8"));
    EXPECT_TRUE(update::IsBadVersion(state, "3.39"));

    update::RecordAccepted(state, 9);
    update::RecordAccepted(state, 4);
    EXPECT_EQ(state.highestSequence, 9u);
}

TEST(UpdateState, AReleaseIsTakenOnlyAboveTheRunningVersionNotReplayedAndNotKnownBad) {
    UpdateState state;
    state.highestSequence = 7;
    state.badVersions = {"1.3"};
    struct Case {
        const char* version;
        std::uint64_t sequence;
        const char* running;
        ReleaseJudgement judgement;
    } cases[] = {
        {"1.10", 7, "1.9", ReleaseJudgement::Take},
        {"1.10", 8, "1.9", ReleaseJudgement::Take},
        {"0.1", 7, "", ReleaseJudgement::Take},
        {"0.1", 7, "beta", ReleaseJudgement::Take},  // a running version that is none ranks as none
        {"1.9", 8, "1.9.0", ReleaseJudgement::NotNewer},
        {"1.8", 8, "1.9", ReleaseJudgement::NotNewer},
        {"1.10", 6, "1.9", ReleaseJudgement::Replayed},
        {"1.3.0", 8, "1.2", ReleaseJudgement::KnownBad},
        {"1.3a", 8, "1.2", ReleaseJudgement::UnusableVersion},
        {"", 8, "", ReleaseJudgement::UnusableVersion},
    };
    for (const Case& c : cases) {
        update::Release release;
        release.version = c.version;
        release.sequence = c.sequence;
        EXPECT_EQ(update::JudgeRelease(release, c.running, state), c.judgement) << c.version << " over " << c.running;
    }
}

}  // namespace
