#include "tools/cgpack/PackageBuild.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "config/PackageArchive.h"
#include "tools/cgpack/TextCodec.h"
#include "tools/cgpack/ZipWriter.h"

namespace cgpack {
namespace fs = std::filesystem;

namespace {

constexpr char kDocument[] = "config/cg.txt";
constexpr char kBom[] = "\xEF\xBB\xBF";

}  // namespace

BuiltPackage BuildPackage(std::vector<SourceFile> files, DocumentEncoding encoding) {
    BuiltPackage result;
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    ZipWriter writer;
    for (SourceFile& file : files) {
        if (file.name == kDocument && encoding == DocumentEncoding::Gbk) {
            // The mark would hide the first section header from the client.
            if (file.data.compare(0, 3, kBom) == 0) file.data.erase(0, 3);
            Conversion gbk = Utf8ToGbk(file.data);
            if (!gbk.ok) {
                result.error = std::string(kDocument) + ": " + gbk.error +
                               (gbk.error.find("not UTF-8") != std::string::npos
                                    ? " (if it is GBK already, build with --encoding none)"
                                    : "");
                return result;
            }
            file.data = std::move(gbk.text);
        }
        if (file.name.size() >= config::PackageArchive::kMaxNameLength) {
            result.notes.push_back(file.name + ": a name of 256 bytes or more is never found by the client");
        }
        if (file.data.size() > config::PackageArchive::kMaxEntrySize) {
            result.notes.push_back(file.name + ": larger than the client reads (64 MiB)");
        }
        std::string error;
        if (!writer.Add(file.name, file.data, error)) {
            result.error = file.name + ": " + error;
            return result;
        }
    }
    if (std::none_of(files.begin(), files.end(), [](const SourceFile& f) { return f.name == kDocument; })) {
        result.notes.push_back(std::string("no ") + kDocument + ": the client will not start with this package");
    }
    result.zip = writer.Finish();
    result.ok = true;
    return result;
}

bool CollectFolder(const fs::path& folder, const fs::path& skip, std::vector<SourceFile>& files, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder.u8string() + ": not a folder";
        return false;
    }
    const fs::path skipped = fs::weakly_canonical(skip, ec);
    fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (!skipped.empty() && fs::weakly_canonical(it->path(), ec) == skipped) continue;
        const std::string name = it->path().lexically_relative(folder).generic_u8string();
        std::ifstream in(it->path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = it->path().u8string() + ": cannot be read";
            return false;
        }
        files.push_back(SourceFile{name, std::move(data)});
    }
    if (ec) {
        error = folder.u8string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace cgpack
