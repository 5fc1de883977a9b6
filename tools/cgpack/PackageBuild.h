#pragma once
// Making config.zip from a folder: every file under it becomes an entry named
// by its path relative to the folder, with '/' between the parts. The folder
// holds config/cg.txt, or is the config folder itself (cg.txt at its top),
// whose files then go under config/. System and editor litter stays out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cgpack {

enum class DocumentEncoding {
    Gbk,   // config/cg.txt is UTF-8 (or UTF-16) in the folder and GBK in the package
    None,  // config/cg.txt is packed as it is (UTF-16 becomes UTF-8, which the client reads)
};

struct SourceFile {
    std::string name;  // entry name
    std::string data;
};

struct BuiltPackage {
    bool ok = false;
    std::vector<std::uint8_t> zip;
    std::string layout;                // which layout the folder was read in
    std::vector<std::string> leftOut;  // system and editor litter, not packed
    std::vector<std::string> notes;    // warnings about entries the client will not read
    std::string error;                 // why nothing was built
};

// Files the system and editors leave behind (.DS_Store, Thumbs.db, *.bak ...).
bool IsLitter(const std::string& name);

// Entries in name order, so that the same files always give the same bytes.
BuiltPackage BuildPackage(std::vector<SourceFile> files, DocumentEncoding encoding);

// Reads every regular file under `folder`, leaving out `skip` (the package
// being written, when it lies inside the folder).
bool CollectFolder(const std::filesystem::path& folder, const std::filesystem::path& skip,
                   std::vector<SourceFile>& files, std::string& error);

}  // namespace cgpack
