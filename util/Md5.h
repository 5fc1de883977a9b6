#pragma once
// MD5 (RFC 1321). Our own implementation rather than advapi32's undocumented
// MD5Init/MD5Update/MD5Final exports: same digest, no run-time lookup to fail.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
public:
    Md5() noexcept;
    void Update(const void* data, std::size_t size) noexcept;
    Md5Digest Final() noexcept;

private:
    void Transform(const std::uint8_t block[64]) noexcept;

    std::uint32_t m_state[4];
    std::uint64_t m_bitCount = 0;
    std::uint8_t m_buffer[64];
};

Md5Digest Md5Of(const void* data, std::size_t size) noexcept;

// 32 lowercase hexadecimal digits, high half of each byte first.
std::string Md5HexOf(const void* data, std::size_t size);

}  // namespace util
