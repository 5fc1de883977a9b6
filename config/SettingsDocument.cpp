#include "config/SettingsDocument.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "util/TextCodec.h"

// Debian's SimpleIni keeps the template bodies behind this switch; this is
// the one file that uses the reader.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace config {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool BeyondAscii(char c) noexcept { return static_cast<unsigned char>(c) > 0x7F; }

// The code page codepage= names, when the client reads in it; else 0.
unsigned UsableCodePage(int declared) {
    return declared > 0 && util::CanConvertCodePage(static_cast<unsigned>(declared)) ? static_cast<unsigned>(declared)
                                                                                     : 0;
}

}  // namespace

struct SettingsDocument::Impl {
    // UTF-8 mode, multi-key and multi-line all off.
    CSimpleIniA ini{false, false, false};

    // The settings are read section by section, many keys in a row: the
    // section last asked for is remembered instead of looked up each time.
    DocumentReading reading;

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
    // switch to UTF-8 mode of its own. A document that is not UTF-8 keeps
    // the mark as part of its first line, as it always has, so a section
    // header right behind it is not one. A leading newline keeps the mark
    // where the reader treats it as text.
    const std::size_t skip = ReadingOf(data, size, 0).byteOrderMark ? 3 : 0;
    std::string text;
    try {
        text.reserve(size - skip + 1);
        text.push_back('\n');
        text.append(static_cast<const char*>(data) + skip, size - skip);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_impl->remembered = false;
    if (m_impl->ini.LoadData(text.data(), text.size()) < 0) return false;
    m_impl->reading = ReadingOf(data, size, GetInt("global", "codepage", 0));
    return true;
}

const DocumentReading& SettingsDocument::Reading() const noexcept { return m_impl->reading; }

std::u16string SettingsDocument::GetText(const char* section, const char* key, std::u16string_view fallback) const {
    const char* value = m_impl->Find(section, key);
    if (value == nullptr) return std::u16string(fallback);
    return DecodeDocumentText(m_impl->reading, value);
}

DocumentReading ReadingOf(const void* data, std::size_t size, int declaredCodePage) {
    const std::string_view bytes(static_cast<const char*>(data), size);
    const bool utf8 = util::FindInvalidUtf8(bytes) == std::string_view::npos;
    DocumentReading reading;
    reading.declaredCodePage = declaredCodePage;
    // What the document says of itself wins over what its bytes suggest:
    // GBK text is often valid UTF-8 as well (小说 is D0 A1 CB B5, UTF-8 for
    // С˵). The mark counts only in front of UTF-8: a GBK document behind
    // one has always kept it as part of its first line.
    reading.byteOrderMark = utf8 && bytes.compare(0, 3, kByteOrderMark) == 0;
    const unsigned declared = UsableCodePage(declaredCodePage);
    if (reading.byteOrderMark) {
        reading.utf8 = true;
    } else if (declared != 0) {
        reading.utf8 = declared == util::kUtf8CodePage;
    } else {
        reading.utf8 = utf8 && std::any_of(bytes.begin(), bytes.end(), BeyondAscii);
    }
    reading.codePage = declared != 0 ? declared : util::kDefaultCodePage;
    return reading;
}

std::u16string DecodeDocumentText(const DocumentReading& reading, const char* bytes) {
    const std::string_view text(bytes);
    if (std::none_of(text.begin(), text.end(), BeyondAscii)) return std::u16string(text.begin(), text.end());
    return reading.utf8 ? util::Utf8ToUtf16(text) : util::DecodeCodePage(reading.codePage, text);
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
