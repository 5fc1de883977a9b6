#pragma once
// Making config.zip from a folder: every file under it becomes an entry named
// by its path relative to the folder, with '/' between the parts.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cgpack {

enum class DocumentEncoding {
    Gbk,   // config/cg.txt is UTF-8 in the folder and GBK in the package
    None,  // config/cg.txt is packed as it is
};

struct SourceFile {
    std::string name;  // entry name
    std::string data;
};

struct BuiltPackage {
    bool ok = false;
    std::vector<std::uint8_t> zip;
    std::vector<std::string> notes;  // warnings about entries the client will not read
    std::string error;                // why nothing was built
};

// Entries in name order, so that the same files always give the same bytes.
BuiltPackage BuildPackage(std::vector<SourceFile> files, DocumentEncoding encoding);

// Reads every regular file under `folder`, leaving out `skip` (the package
// being written, when it lies inside the folder).
bool CollectFolder(const std::filesystem::path& folder, const std::filesystem::path& skip,
                   std::vector<SourceFile>& files, std::string& error);

}  // namespace cgpack
