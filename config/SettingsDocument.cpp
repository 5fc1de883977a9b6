#include "config/SettingsDocument.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

// Debian's SimpleIni keeps the template bodies behind this switch; this is
// the one file that uses the reader.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace config {

struct SettingsDocument::Impl {
    // UTF-8 mode, multi-key and multi-line all off.
    CSimpleIniA ini{false, false, false};

    // The settings are read section by section, many keys in a row: the
    // section last asked for is remembered instead of looked up each time.
    mutable std::string lastSection;
    mutable const CSimpleIniA::TKeyVal* lastKeys = nullptr;
    mutable bool remembered = false;

    const char* Find(const char* section, const char* key) const {
        if (section == nullptr || key == nullptr) return nullptr;
        if (!remembered || lastSection != section) {
            lastKeys = ini.GetSection(section);
            lastSection = section;
            remembered = true;
        }
        if (lastKeys == nullptr) return nullptr;
        const auto found = lastKeys->find(CSimpleIniA::Entry(key));
        return found == lastKeys->end() ? nullptr : found->second;
    }
};

SettingsDocument::SettingsDocument() : m_impl(std::make_unique<Impl>()) {}
SettingsDocument::~SettingsDocument() = default;

bool SettingsDocument::Load(const void* data, std::size_t size) {
    // The reader would skip a UTF-8 byte-order mark at the very start and
    // switch to UTF-8 mode. The document is not UTF-8: the mark is part of the
    // first line, so a section header right behind it is not one. A leading
    // newline keeps the mark where the reader treats it as text.
    std::string text;
    try {
        text.reserve(size + 1);
        text.push_back('\n');
        text.append(static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_impl->remembered = false;
    return m_impl->ini.LoadData(text.data(), text.size()) >= 0;
}

const char* SettingsDocument::GetString(const char* section, const char* key, const char* fallback) const {
    const char* value = m_impl->Find(section, key);
    return value != nullptr ? value : fallback;
}

int SettingsDocument::GetInt(const char* section, const char* key, int fallback) const {
    const char* value = m_impl->Find(section, key);
    return value == nullptr ? fallback : ReadDecimal(value);
}

int ReadDecimal(const char* text) noexcept {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace config
