#pragma once
// Standard base64 (RFC 4648, "+/" alphabet, "=" padding), strict on reading:
// no blanks or line breaks, the padding exactly as written, unused bits of
// the last character zero. One text for each byte string, so a key or a
// signature has one spelling only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

std::string EncodeBase64(const void* data, std::size_t size);

// None for anything but the exact encoding of some bytes.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace util
