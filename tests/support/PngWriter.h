#pragma once
// Encodes small RGBA pictures as PNG for the tests' packages.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// `rgba` holds width * height pixels, 4 bytes each, rows top to bottom.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
// A picture of one colour.
std::string SolidPng(int width, int height, std::uint32_t rgba);

}  // namespace testing_support
