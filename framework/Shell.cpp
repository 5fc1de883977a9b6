#include "framework/Shell.h"

#include <shellapi.h>

#include <string>

#include "framework/Text.h"

namespace framework {
namespace {

ShellExecuteFunction g_replacement = nullptr;

}  // namespace

bool ShellOpen(std::u16string_view target) noexcept {
    try {
        const std::wstring file = Wide(target);
        const ShellExecuteFunction execute = g_replacement != nullptr ? g_replacement : &::ShellExecuteW;
        const HINSTANCE result = execute(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success as a value above 32.
        return reinterpret_cast<INT_PTR>(result) > 32;
    } catch (...) {
        return false;
    }
}

void SetShellOpenForTests(ShellExecuteFunction replacement) noexcept { g_replacement = replacement; }

}  // namespace framework
