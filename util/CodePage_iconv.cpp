// Code pages through iconv, for the builds that run without Windows (the
// native tests, the fuzz targets and cgpack on Linux): glibc's tables of the
// Windows code pages, found by the Windows number. Which numbers are read at
// all is the shared table's verdict (CodePages.cpp), never iconv's.
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "util/TextCodec.h"

namespace util {
namespace {

constexpr char16_t kReplacement = 0xFFFD;


struct IconvName {
    unsigned codePage;
    const char* name;
};

// glibc's name for each readable Windows code page, where it differs from
// "CP" and the number or glibc has none: the nearest table it has for the
// Mac pages of East Asia and the Taiwanese ETEN page (their ASCII half and
// most of the rest agree). Readable pages left out (720, 10004 to 10006,
// 10010, 10021, 10081, 10082, 20000, 20001, 20003 to 20005) glibc lacks:
// their ASCII is read as ASCII, the rest as U+FFFD.
constexpr IconvName kIconvNames[] = {
    {437, "IBM437"},          {708, "ISO-8859-6"},      {775, "IBM775"},       {850, "IBM850"},
    {852, "IBM852"},          {855, "IBM855"},          {857, "IBM857"},       {858, "IBM858"},
    {860, "IBM860"},          {861, "IBM861"},          {862, "IBM862"},       {863, "IBM863"},
    {864, "IBM864"},          {865, "IBM865"},          {866, "IBM866"},       {869, "IBM869"},
    {1361, "JOHAB"},          {10000, "MACINTOSH"},     {10001, "CP932"},      {10002, "BIG5"},
    {10003, "EUC-KR"},        {10007, "MAC-CYRILLIC"},  {10008, "GB2312"},     {10017, "MACUKRAINIAN"},
    {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},    {20002, "BIG5"},       {20127, "ASCII"},
    {20269, "ISO_6937"},      {20866, "KOI8-R"},        {20932, "EUC-JP"},     {20936, "GB2312"},
    {20949, "EUC-KR"},        {21866, "KOI8-U"},        {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},    {28594, "ISO-8859-4"},    {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},    {28598, "ISO-8859-8"},    {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},   {38598, "ISO-8859-8"},    {51949, "EUC-KR"},     {54936, "GB18030"},
};

constexpr unsigned kWithoutIconv[] = {720,   10004, 10005, 10006, 10010, 10021, 10081,
                                      10082, 20000, 20001, 20003, 20004, 20005};

// iconv's name of a Windows code page; empty when glibc has none.
std::string NameOf(unsigned codePage) {
    for (const IconvName& known : kIconvNames) {
        if (known.codePage == codePage) return known.name;
    }
    for (unsigned lacking : kWithoutIconv) {
        if (lacking == codePage) return std::string();
    }
    return "CP" + std::to_string(codePage);
}

class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (Valid()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Valid() const noexcept { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`. Where iconv refuses the input (an undefined or
    // cut sequence, or a character without a form), `refused` says how to
    // go on: the input units it skips and the output it writes instead.
    template <typename Refused>
    std::string Convert(std::string_view in, std::size_t unitBytes, Refused refused) const {
        std::string out;
        if (!Valid()) return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[256];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t result = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, sizeof buffer - dstLeft);
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            const std::size_t skip = refused(std::string_view(src, srcLeft), out);
            const std::size_t bytes = skip * unitBytes < srcLeft ? skip * unitBytes : srcLeft;
            src += bytes;
            srcLeft -= bytes;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        // A converter that composes (Vietnamese) holds the last letter back
        // until it knows no mark follows.
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string FromUtf16Bytes(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    }
    return text;
}

bool IsPseudoCodePage(unsigned codePage) noexcept { return codePage <= 3 || codePage == 42; }

// A page glibc lacks: its ASCII as ASCII, every other byte U+FFFD.
std::u16string AsciiOnly(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes) text.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : kReplacement);
    return text;
}

}  // namespace

// The shared table alone: the verdict is the Windows client's, whatever
// iconv here has.
bool CanConvertCodePage(unsigned codePage) { return SupportOf(codePage) == CodePageSupport::Readable; }

std::u16string DecodeCodePage(unsigned codePage, std::string_view bytes) {
    if (bytes.empty() || IsPseudoCodePage(codePage)) return std::u16string();
    if (codePage == kUtf8CodePage) return Utf8ToUtf16(bytes);
    const std::string name = NameOf(codePage);
    if (name.empty()) return AsciiOnly(bytes);
    const Iconv iconv("UTF-16LE", name);
    return FromUtf16Bytes(iconv.Convert(bytes, 1, [](std::string_view, std::string& out) {
        out.append("\xFD\xFF", 2);  // U+FFFD for the byte that starts no character
        return std::size_t{1};
    }));
}

std::string EncodeCodePage(unsigned codePage, std::u16string_view text) {
    if (text.empty() || IsPseudoCodePage(codePage)) return std::string();
    if (codePage == kUtf8CodePage) return Utf16ToUtf8(text);
    const std::string name = NameOf(codePage);
    if (name.empty()) {
        std::string ascii;
        for (char16_t unit : text) ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        return ascii;
    }
    const Iconv iconv(name, "UTF-16LE");
    return iconv.Convert(Utf16Bytes(text), 2, [](std::string_view rest, std::string& out) {
        out.push_back('?');
        // A surrogate pair is one character.
        const bool pair = rest.size() >= 4 && (static_cast<std::uint8_t>(rest[1]) & 0xFC) == 0xD8 &&
                          (static_cast<std::uint8_t>(rest[3]) & 0xFC) == 0xDC;
        return std::size_t{pair ? 2u : 1u};
    });
}

}  // namespace util
