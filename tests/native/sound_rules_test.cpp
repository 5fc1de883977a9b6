#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/SoundRules.h"

namespace {

using game::SoundState;

// One step of a player's evening, and what must follow from it.
struct Step {
    const char* what;
    std::function<void(SoundState&)> apply;
    bool playerMuted;
    bool silenced;
};

void Toggle(SoundState& s) { s.TogglePlayerMuted(); }
void Mute(SoundState& s) { s.SetPlayerMuted(true); }
void Unmute(SoundState& s) { s.SetPlayerMuted(false); }
void Show(SoundState& s) { s.Show(); }
std::function<void(SoundState&)> Hide(std::optional<bool> session) {
    return [session](SoundState& s) { s.Hide(session); };
}

std::function<void(SoundState&)> Follow(std::optional<bool> session) {
    return [session](SoundState& s) { s.FollowSession(session); };
}

void Play(bool startMuted, const std::vector<Step>& steps) {
    SoundState state(startMuted);
    for (const Step& step : steps) {
        step.apply(state);
        EXPECT_EQ(state.PlayerMuted(), step.playerMuted) << step.what;
        EXPECT_EQ(state.Silenced(), step.silenced) << step.what;
    }
}

TEST(SoundState, HidingSilencesAndShowingGivesThePlayersChoiceBack) {
    Play(false, {
                    {"the button mutes", Toggle, true, true},
                    {"and unmutes", Toggle, false, false},
                    {"the boss key hides", Hide(false), false, true},
                    {"and shows again: sound", Show, false, false},
                    {"the page mutes", Mute, true, true},
                    {"hidden while muted", Hide(true), true, true},
                    {"shown: still muted, as the player chose", Show, true, true},
                    {"the page unmutes", Unmute, false, false},
                });
}

TEST(SoundState, AChoiceMadeWhileHiddenWaitsForTheWindow) {
    Play(false, {
                    {"hidden", Hide(false), false, true},
                    {"the page mutes while hidden", Mute, true, true},
                    {"the page unmutes while hidden: still silent", Unmute, false, true},
                    {"shown", Show, false, false},
                });
}

TEST(SoundState, TheSessionsOwnMuteBeforeHidingIsThePlayersChoice) {
    Play(false, {
                    {"muted in the system's mixer, then hidden", Hide(true), true, true},
                    {"shown: the mixer's mute stays", Show, true, true},
                    {"the button unmutes", Toggle, false, false},
                });
    Play(true, {
                   {"unmuted in the mixer, then hidden", Hide(false), false, true},
                   {"shown: sound", Show, false, false},
               });
    Play(true, {
                   {"no playback device: the choice stays", Hide(std::nullopt), true, true},
                   {"shown", Show, true, true},
               });
}

// The window comes back from the system's mixer, or the button is pressed:
// what the session says is what the player chose, except while hidden, when
// the silence read back is the client's own.
TEST(SoundState, TheSessionReadInSightIsThePlayersChoice) {
    Play(false, {
                    {"muted in the mixer, read in sight", Follow(true), true, true},
                    {"the button then gives the sound back", Toggle, false, false},
                    {"no playback device: nothing read", Follow(std::nullopt), false, false},
                    {"muted with the button, unmuted in the mixer", Mute, true, true},
                    {"read in sight", Follow(false), false, false},
                    {"the boss key still silences", Hide(false), false, true},
                    {"the client's own silence read while hidden", Follow(true), false, true},
                    {"shown: sound", Show, false, false},
                });
}

TEST(SoundState, HidingTwiceReadsNothingTheSecondTime) {
    // The second read would be the client's own hiding mute.
    Play(false, {
                    {"hidden", Hide(false), false, true},
                    {"hidden again (the tray command)", Hide(true), false, true},
                    {"shown", Show, false, false},
                });
}

TEST(SoundState, AHandedOverChoiceStartsMutedAndAShowWithoutHideChangesNothing) {
    Play(true, {
                   {"shown without having been hidden", Show, true, true},
                   {"toggled", Toggle, false, false},
               });
}

TEST(SoundRules, OnlyOneAndZeroFromThePageMeanSomething) {
    const struct {
        const wchar_t* text;
        std::optional<bool> off;
    } cases[] = {
        {L"1", true}, {L"0", false}, {L"", std::nullopt}, {L"01", std::nullopt}, {L" 1", std::nullopt},
        {L"1 ", std::nullopt}, {L"true", std::nullopt}, {L"2", std::nullopt}, {L"\uFF11", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(game::SoundOffFromPage(c.text), c.off) << std::wstring(c.text).size();
    EXPECT_EQ(game::SoundOffFromPage(std::wstring(L"1\0x", 3)), std::nullopt) << "a text with a NUL in it";
}

TEST(SoundRules, TheHandOverIsExactlyOne) {
    EXPECT_TRUE(game::SoundOffHandedOver(L"1"));
    for (const wchar_t* value : {L"", L"0", L"11", L"yes", L"1 "}) EXPECT_FALSE(game::SoundOffHandedOver(value));
}

}  // namespace
