#pragma once
// Everything the client would stumble over in a configuration package, found
// by reading it with the client's own archive, document and settings code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cgpack {

// Error: the client does not start, or shows a window that is missing parts.
// Warning: the client runs but reads something other than what was written.
enum class Severity { Warning, Error };

struct Finding {
    Severity severity;
    std::string entry;  // entry name, or the package's own name
    int line = 0;       // in config/cg.txt; 0 when no line applies
    std::string message;
};

std::vector<Finding> CheckPackage(const std::uint8_t* data, std::size_t size,
                                  const std::string& packageName = "config.zip");

// The entries of a package the client never reads (no setting refers to
// them), in name order; empty when the package has no readable document.
std::vector<std::string> UnreadEntries(const std::uint8_t* data, std::size_t size);

// How the client reads config/cg.txt's texts ("UTF-8", "code page 936
// (GBK, ...)"); empty when the package has no readable document.
std::string DocumentReadingOf(const std::uint8_t* data, std::size_t size);

// "entry:line: error: message" ("entry: warning: message" without a line).
std::string FormatFinding(const Finding& finding);
// Errors first, then warnings, each group in the order found.
std::vector<Finding> ErrorsFirst(std::vector<Finding> findings);
// 0 clean, 1 warnings only, 2 errors.
int ExitStatus(const std::vector<Finding>& findings);

}  // namespace cgpack
