#pragma once
// The settings document config/cg.txt as the INI reader holds it: section and
// key names compared without regard to ASCII case, values the document's own
// bytes, the later of two equal keys counting. Its texts are read as UTF-8
// when a UTF-8 byte-order mark leads it; else in the code page codepage= in
// [global] names; else as UTF-8 when the whole document is UTF-8 and holds
// anything beyond ASCII; else in GBK (936). Never in the system's own code
// page, and never in a code page that cannot be read value by value.
#include <cstddef>
#include <memory>
#include <string>

namespace config {

struct DocumentReading {
    // The texts are UTF-8: a byte-order mark in front of UTF-8, codepage=65001,
    // or, without a usable codepage=, a well-formed UTF-8 document with a
    // byte above 0x7F.
    bool utf8 = false;
    // A UTF-8 byte-order mark led a document that is UTF-8 throughout; it was
    // skipped. In any other document it stays part of the first line.
    bool byteOrderMark = false;
    // codepage= as written in [global], 0 when absent.
    int declaredCodePage = 0;
    // The package's code page (its language, for the fonts): the declared one
    // when the client reads in it (util::CanConvertCodePage), else 936.
    // Texts that are not UTF-8 are read in it.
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

// How a document's bytes are read, decided from the bytes and the codepage=
// the caller read from them (0 when absent). A codepage= the client cannot
// read in counts as absent.
DocumentReading ReadingOf(const void* data, std::size_t size, int declaredCodePage);

// The document's bytes as text, read as `reading` says.
std::u16string DecodeDocumentText(const DocumentReading& reading, const char* bytes);

// atoi's reading: leading blanks, an optional sign, decimal digits up to the
// first other character. Out-of-range values saturate instead of overflowing.
int ReadDecimal(const char* text) noexcept;

}  // namespace config
