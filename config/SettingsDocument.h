#pragma once
// The settings document config/cg.txt as the INI reader holds it: section and
// key names compared without regard to ASCII case, values the document's own
// bytes (system code page), the later of two equal keys counting.
#include <cstddef>
#include <memory>

namespace config {

class SettingsDocument {
public:
    SettingsDocument();
    ~SettingsDocument();
    SettingsDocument(const SettingsDocument&) = delete;
    SettingsDocument& operator=(const SettingsDocument&) = delete;

    // Copies the text in; false when the reader reports an error.
    bool Load(const void* data, std::size_t size);

    // The stored value (blanks at both ends trimmed), or `fallback` when the
    // section or key is missing. Valid as long as the document.
    const char* GetString(const char* section, const char* key, const char* fallback) const;
    // Missing: `fallback`. Present: read like C atoi, so "", "abc" and "0x10" give 0.
    int GetInt(const char* section, const char* key, int fallback) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// atoi's reading: leading blanks, an optional sign, decimal digits up to the
// first other character. Out-of-range values saturate instead of overflowing.
int ReadDecimal(const char* text) noexcept;

}  // namespace config
