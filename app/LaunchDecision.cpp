#include "app/LaunchDecision.h"

#include <cstring>

namespace app {

LaunchChoice ChooseLaunch(const char* firstUrl, int argc, const char* const* argv) {
    if (std::strlen(firstUrl) > 2) return {LaunchMode::GameWindow, firstUrl};
    if (argc >= 2 && argv != nullptr && argv[1] != nullptr && std::strlen(argv[1]) <= kMaxStartUrlLength) {
        return {LaunchMode::Launcher, argv[1]};
    }
    return {LaunchMode::Launcher, std::string()};
}

}  // namespace app
