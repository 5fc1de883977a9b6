#include "game/ScreenshotNaming.h"

#include <algorithm>

#include "framework/DeviceNames.h"

namespace game {
namespace {

// The longest path the classic limit allows, without its terminator.
constexpr std::size_t kMaxPath = 259;
// " YYYY-MM-DD HH-MM-SS", the longest " (n)" and ".png".
constexpr std::size_t kStampLength = 20;
constexpr std::size_t kMaxSuffixLength = 6;
constexpr std::size_t kExtensionLength = 4;

bool Forbidden(wchar_t c) {
    if (c < 32) return true;
    for (wchar_t f : {L'<', L'>', L':', L'"', L'/', L'\\', L'|', L'?', L'*'}) {
        if (c == f) return true;
    }
    return false;
}

// "_" after a device's name, before any extension: "CON" as "CON_", "nul.txt" as "nul_.txt".
std::wstring EscapeDevice(std::wstring name) {
    if (!framework::IsDeviceName(name)) return name;
    std::size_t end = std::min(name.find(L'.'), name.size());
    while (end > 0 && name[end - 1] == L' ') --end;
    name.insert(end, 1, L'_');
    return name;
}

void TrimEnd(std::wstring& name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
}

// The first `length` characters, a surrogate pair kept whole.
std::wstring Cut(const std::wstring& text, std::size_t length) {
    if (text.size() <= length) return text;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    return text.substr(0, length);
}

// Decimal digits, at least `width` of them. Not the C library's wide
// formatting, which would bring its whole floating-point printer into the
// shipped program for a few numbers.
std::wstring Digits(int value, std::size_t width) {
    std::wstring digits;
    unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
    return digits;
}

std::wstring Stamp(const CalendarTime& t) {
    return L" " + Digits(t.year, 4) + L"-" + Digits(t.month, 2) + L"-" + Digits(t.day, 2) + L" " +
           Digits(t.hour, 2) + L"-" + Digits(t.minute, 2) + L"-" + Digits(t.second, 2);
}

}  // namespace

std::wstring SafeFileName(const std::wstring& text, const std::wstring& fallback) {
    std::wstring name = text;
    for (wchar_t& c : name) {
        if (Forbidden(c)) c = L'_';
    }
    TrimEnd(name);
    if (name.empty()) return fallback;
    return EscapeDevice(std::move(name));
}

std::optional<ScreenshotPath> ScreenshotPathFor(const std::wstring& pictures, const std::wstring& name,
                                                const CalendarTime& time, int attempt) {
    if (attempt < 1 || attempt > kMaxScreenshotAttempt || pictures.empty()) return std::nullopt;
    const std::wstring base = pictures.back() == L'\\' ? pictures : pictures + L'\\';
    // The name appears twice: as the folder and at the start of the file.
    const std::size_t fixed = base.size() + 1 + kStampLength + kMaxSuffixLength + kExtensionLength;
    if (fixed >= kMaxPath) return std::nullopt;
    const std::size_t room = (kMaxPath - fixed) / 2;
    std::wstring fitted = Cut(name, room);
    TrimEnd(fitted);
    // A cut can leave a device's name ("CONSOLE" as "CON"), whose escape needs one character more.
    if (framework::IsDeviceName(fitted)) {
        fitted = Cut(fitted, room - 1);
        TrimEnd(fitted);
        fitted = EscapeDevice(std::move(fitted));
    }
    if (fitted.empty()) return std::nullopt;

    std::wstring file = fitted + Stamp(time);
    if (attempt > 1) file += L" (" + Digits(attempt, 1) + L")";
    file += L".png";
    const std::wstring folder = base + fitted;
    return ScreenshotPath{folder, folder + L'\\' + file};
}

}  // namespace game
