#include "tools/cgpack/PackageBuild.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "config/PackageArchive.h"
#include "tools/cgpack/IniIndex.h"
#include "tools/cgpack/PackageCheck.h"
#include "tools/cgpack/TextCodec.h"
#include "tools/cgpack/ZipWriter.h"

namespace cgpack {
namespace fs = std::filesystem;

namespace {

constexpr char kDocument[] = "config/cg.txt";
constexpr char kConfigFolder[] = "config/";
constexpr char kBom[] = "\xEF\xBB\xBF";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The document as the package holds it, or an error that names the fix.
bool ConvertDocument(std::string& data, DocumentEncoding encoding, std::vector<std::string>& notes, std::string& error) {
    const Utf16Order utf16 = DetectUtf16(data);
    if (utf16 != Utf16Order::None) {
        // The client reads no UTF-16: it becomes what a UTF-8 document would.
        data = Utf16DocumentToUtf8(data, utf16);
        notes.push_back(std::string(kDocument) + ": saved as " + Utf16Name(utf16) + "; packed as " +
                        (encoding == DocumentEncoding::Gbk ? "GBK" : "UTF-8"));
    }
    if (encoding != DocumentEncoding::Gbk) return true;
    // The mark would hide the first section header from the client.
    if (data.compare(0, 3, kBom) == 0) data.erase(0, 3);
    Conversion gbk = Utf8ToGbk(data);
    if (gbk.ok) {
        data = std::move(gbk.text);
        return true;
    }
    error = std::string(kDocument) + ": " + gbk.error;
    if (gbk.error.find("not UTF-8") != std::string::npos) {
        error += IsWellFormedGbk(data) ? " (if it is GBK already, build with --encoding none)"
                                       : " (save it as UTF-8: in Notepad, Save As with Encoding UTF-8)";
    } else {
        error += ": build with --encoding none to keep the document UTF-8, which the client reads as it is, or "
                 "save it in a code page that holds the character, name that code page in [global] with "
                 "codepage= (1252 for Western European) and build with --encoding none";
    }
    return false;
}

// Names the folder's files take in the package: as they are when it holds
// config/cg.txt, under config/ when it is the config folder itself.
bool PlaceFiles(std::vector<SourceFile>& files, BuiltPackage& result) {
    const auto has = [&](const std::string& name) {
        return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.name == name; });
    };
    if (has(kDocument)) {
        result.layout = "the folder holds config/cg.txt; its files are packed by their names in it";
        return true;
    }
    if (has("cg.txt")) {
        for (SourceFile& file : files) file.name = kConfigFolder + file.name;
        result.layout = "the folder is the config folder itself (cg.txt at its top); its files are packed under config/";
        return true;
    }
    std::string found;
    for (const SourceFile& file : files) {
        const std::string lower = LowerAscii(file.name);
        if (lower == "cg.txt" || EndsWith(lower, "/cg.txt")) found = file.name;
    }
    result.error = found.empty()
                       ? "no cg.txt: give build the folder that holds config/cg.txt and the pictures, or that "
                         "config folder itself"
                       : "no config/cg.txt, but " + found +
                             ": give build the folder that holds config/cg.txt (names are exact: config/cg.txt in "
                             "lower case), or that config folder itself";
    return false;
}

}  // namespace

bool IsLitter(const std::string& name) {
    const std::string lower = LowerAscii(name);
    const std::string base = lower.substr(lower.rfind('/') + 1);
    for (const char* folder : {"__macosx/", ".git/", ".svn/", ".vscode/", ".idea/"}) {
        if (lower.compare(0, std::char_traits<char>::length(folder), folder) == 0 ||
            lower.find(std::string("/") + folder) != std::string::npos) {
            return true;
        }
    }
    if (base == ".ds_store" || base == "thumbs.db" || base == "ehthumbs.db" || base == "desktop.ini") return true;
    if (base.compare(0, 2, "._") == 0 || base.compare(0, 2, ".~") == 0 || base.compare(0, 2, "~$") == 0) return true;
    if (base.size() > 1 && base.front() == '#' && base.back() == '#') return true;
    for (const char* tail : {"~", ".bak", ".orig", ".swp", ".swo", ".tmp"}) {
        if (EndsWith(base, tail)) return true;
    }
    return false;
}

BuiltPackage BuildPackage(std::vector<SourceFile> files, DocumentEncoding encoding) {
    BuiltPackage result;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const SourceFile& file) {
                                   if (!IsLitter(file.name)) return false;
                                   result.leftOut.push_back(file.name);
                                   return true;
                               }),
                files.end());
    std::sort(result.leftOut.begin(), result.leftOut.end());
    if (!PlaceFiles(files, result)) return result;
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    ZipWriter writer;
    for (SourceFile& file : files) {
        if (file.name == kDocument && !ConvertDocument(file.data, encoding, result.notes, result.error)) return result;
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
    result.zip = writer.Finish();
    for (const std::string& name : UnreadEntries(result.zip.data(), result.zip.size())) {
        // A name too long for the client has its note already.
        if (name.size() >= config::PackageArchive::kMaxNameLength) continue;
        result.notes.push_back(name + ": no setting refers to it; the client never reads it");
    }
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
