#include "app/LaunchDecision.h"

#include "util/TextCodec.h"

namespace app {

LaunchChoice ChooseLaunch(const std::u16string& firstUrl, const std::vector<std::u16string>& args) {
    // "Longer than 2" counts the setting as a Chinese system's field did.
    if (util::FieldLength(firstUrl) > 2) return {LaunchMode::GameWindow, firstUrl};
    if (args.size() >= 2 && util::FieldLength(args[1]) <= kMaxStartUrlLength) return {LaunchMode::Launcher, args[1]};
    return {LaunchMode::Launcher, std::u16string()};
}

std::u16string_view ArgumentsAfterProgram(std::u16string_view commandLine) noexcept {
    std::size_t end = 0;
    if (!commandLine.empty() && commandLine[0] == u'"') {
        end = commandLine.find(u'"', 1);
        end = end == std::u16string_view::npos ? commandLine.size() : end + 1;
    } else {
        while (end < commandLine.size() && commandLine[end] != u' ' && commandLine[end] != u'\t') ++end;
    }
    while (end < commandLine.size() && (commandLine[end] == u' ' || commandLine[end] == u'\t')) ++end;
    return commandLine.substr(end);
}

}  // namespace app
