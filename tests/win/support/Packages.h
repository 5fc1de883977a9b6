#pragma once
// Configuration packages for the tests: a small valid one and its parts.
#include <string>
#include <vector>

#include "tests/support/ZipWriter.h"

namespace testing_support {

// A settings document that starts the launcher: one link, one web page.
std::string MinimalSettings(const std::string& extraGlobalKeys = "");
// The entries of a complete minimal package: config/cg.txt and config/main1.png.
std::vector<ZipEntry> MinimalPackage(const std::string& settings = MinimalSettings());

}  // namespace testing_support
