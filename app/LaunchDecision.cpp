#include "app/LaunchDecision.h"

#include "util/TextCodec.h"

namespace app {

LaunchChoice ChooseLaunch(const std::u16string& firstUrl, const std::vector<std::u16string>& args) {
    // "Longer than 2" counts the setting as a Chinese system's field did.
    if (util::FieldLength(firstUrl) > 2) return {LaunchMode::GameWindow, firstUrl};
    if (args.size() >= 2 && util::FieldLength(args[1]) <= kMaxStartUrlLength) return {LaunchMode::Launcher, args[1]};
    return {LaunchMode::Launcher, std::u16string()};
}

}  // namespace app
