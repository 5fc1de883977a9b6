#include "game/SoundRules.h"

namespace game {

std::optional<bool> SoundOffFromPage(const std::wstring& argument) {
    if (argument == L"1") return true;
    if (argument == L"0") return false;
    return std::nullopt;
}

bool SoundOffHandedOver(const std::wstring& value) { return value == kSoundOffValue; }

}  // namespace game
