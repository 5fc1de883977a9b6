#pragma once
// The settings document config/cg.txt as the INI reader holds it: section and
// key names compared without regard to ASCII case, values the document's own
// bytes, the later of two equal keys counting. Its texts are read as UTF-8
// when the whole document is UTF-8 and holds anything beyond ASCII, else in
// the code page the document names with codepage= in [global] (GBK, 936,
// when it names none or one this system cannot convert), never in the
// system's own code page.
#include <cstddef>
#include <memory>
#include <string>

namespace config {

struct DocumentReading {
    // The texts are UTF-8: the whole document is well-formed UTF-8 with a
    // byte above 0x7F (a leading byte-order mark counts).
    bool utf8 = false;
    // A UTF-8 byte-order mark led the document; it was skipped (UTF-8 only:
    // in any other document it stays part of the first line).
    bool byteOrderMark = false;
    // codepage= as written in [global], 0 when absent.
    int declaredCodePage = 0;
    // The package's code page: the declared one when this system converts it,
    // else 936. Non-UTF-8 texts are read in it.
    unsigned codePage = 936;
};

class SettingsDocument {
public:
    SettingsDocument();
    ~SettingsDocument();
    SettingsDocument(const SettingsDocument&) = delete;
    SettingsDocument& operator=(const SettingsDocument&) = delete;

    // Copies the text in; false when the reader reports an error.
    bool Load(const void* data, std::size_t size);

    // The stored bytes (blanks at both ends trimmed), or `fallback` when the
    // section or key is missing. Valid as long as the document.
    const char* GetString(const char* section, const char* key, const char* fallback) const;
    // The stored value as text, read as Reading() says, or `fallback`.
    std::u16string GetText(const char* section, const char* key, std::u16string_view fallback) const;
    // Missing: `fallback`. Present: read like C atoi, so "", "abc" and "0x10" give 0.
    int GetInt(const char* section, const char* key, int fallback) const;

    const DocumentReading& Reading() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// How a document's bytes are read, decided from the bytes alone but for the
// code page, which the caller reads from the document (0 when absent).
DocumentReading ReadingOf(const void* data, std::size_t size, int declaredCodePage);

// The document's bytes as text, read as `reading` says.
std::u16string DecodeDocumentText(const DocumentReading& reading, const char* bytes);

// atoi's reading: leading blanks, an optional sign, decimal digits up to the
// first other character. Out-of-range values saturate instead of overflowing.
int ReadDecimal(const char* text) noexcept;

}  // namespace config
