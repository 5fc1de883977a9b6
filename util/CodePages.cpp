#include <algorithm>
#include <iterator>

#include "util/TextCodec.h"

namespace util {
namespace {

struct Known {
    unsigned from;
    unsigned to;
    CodePageSupport support;
};

constexpr auto R = CodePageSupport::Readable;
constexpr auto X = CodePageSupport::Refused;

// Every code page number Windows 7 to 11 converts, in order, and whether a
// settings document can be read in it. The same table on every system, so
// that cgpack on Linux judges a package exactly as the client on Windows
// does, whatever iconv there happens to have. Refused: EBCDIC and the 7-bit
// national pages (their ASCII is not ASCII, so '[', '=' or '#' mean other
// things), T.61 (no '#' or '$'), the ISO-2022 pages, HZ, ISCII and UTF-7
// (shift sequences: a byte's character depends on what came before it, so a
// value read on its own is not what the document says), and CP_SYMBOL.
constexpr Known kWindowsCodePages[] = {
    {37, 37, X},       {42, 42, X},       {437, 437, R},     {500, 500, X},     {708, 708, R},
    {720, 720, R},     {737, 737, R},     {775, 775, R},     {850, 850, R},     {852, 852, R},
    {855, 855, R},     {857, 858, R},     {860, 866, R},     {869, 869, R},     {870, 870, X},
    {874, 874, R},     {875, 875, X},     {932, 932, R},     {936, 936, R},     {949, 949, R},
    {950, 950, R},     {1026, 1026, X},   {1047, 1047, X},   {1140, 1149, X},   {1250, 1258, R},
    {1361, 1361, R},   {10000, 10008, R}, {10010, 10010, R}, {10017, 10017, R}, {10021, 10021, R},
    {10029, 10029, R}, {10079, 10079, R}, {10081, 10082, R}, {20000, 20005, R}, {20105, 20108, X},
    {20127, 20127, R}, {20261, 20261, X}, {20269, 20269, R}, {20273, 20273, X}, {20277, 20278, X},
    {20280, 20280, X}, {20284, 20285, X}, {20290, 20290, X}, {20297, 20297, X}, {20420, 20420, X},
    {20423, 20424, X}, {20833, 20833, X}, {20838, 20838, X}, {20866, 20866, R}, {20871, 20871, X},
    {20880, 20880, X}, {20905, 20905, X}, {20924, 20924, X}, {20932, 20932, R}, {20936, 20936, R},
    {20949, 20949, R}, {21025, 21025, X}, {21027, 21027, X}, {21866, 21866, R}, {28591, 28599, R},
    {28603, 28603, R}, {28605, 28605, R}, {38598, 38598, R}, {50220, 50222, X}, {50225, 50225, X},
    {50227, 50227, X}, {50229, 50229, X}, {51949, 51949, R}, {52936, 52936, X}, {54936, 54936, R},
    {57002, 57011, X}, {65000, 65000, X}, {kUtf8CodePage, kUtf8CodePage, R},
};

}  // namespace

CodePageSupport SupportOf(unsigned codePage) noexcept {
    const auto* end = std::end(kWindowsCodePages);
    const auto* found = std::lower_bound(std::begin(kWindowsCodePages), end, codePage,
                                         [](const Known& known, unsigned n) { return known.to < n; });
    return found != end && found->from <= codePage ? found->support : CodePageSupport::Unknown;
}

}  // namespace util
