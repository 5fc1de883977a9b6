// cgpack: builds, checks and shows the configuration package config.zip.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "tools/cgpack/PackageBuild.h"
#include "tools/cgpack/PackageCheck.h"
#include "tools/cgpack/SettingsDump.h"
#include "tools/cgpack/TextCodec.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: cgpack build DIR -o config.zip [--encoding gbk|none]\n"
    "       cgpack check config.zip\n"
    "       cgpack show config.zip [--encoding gbk|none]\n";

int Usage() {
    std::cerr << kUsage;
    return 64;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Options after the command: one positional argument, -o, --encoding.
struct Options {
    std::string input, output;
    cgpack::DocumentEncoding encoding = cgpack::DocumentEncoding::Gbk;
};

bool ParseOptions(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            options.output = args[++i];
        } else if (args[i] == "--encoding" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value == "gbk") options.encoding = cgpack::DocumentEncoding::Gbk;
            else if (value == "none") options.encoding = cgpack::DocumentEncoding::None;
            else return false;
        } else if (options.input.empty() && !args[i].empty() && args[i][0] != '-') {
            options.input = args[i];
        } else {
            return false;
        }
    }
    return !options.input.empty();
}

int Build(const Options& options) {
    if (options.output.empty()) return Usage();
    std::vector<cgpack::SourceFile> files;
    std::string error;
    if (!cgpack::CollectFolder(fs::u8path(options.input), fs::u8path(options.output), files, error)) {
        std::cerr << "cgpack: " << error << "\n";
        return 2;
    }
    const cgpack::BuiltPackage package = cgpack::BuildPackage(std::move(files), options.encoding);
    for (const std::string& note : package.notes) std::cerr << "cgpack: warning: " << note << "\n";
    if (!package.ok) {
        std::cerr << "cgpack: " << package.error << "\n";
        return 2;
    }
    std::ofstream out(fs::u8path(options.output), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(package.zip.data()), static_cast<std::streamsize>(package.zip.size()));
    out.close();
    if (!out) {
        std::cerr << "cgpack: " << options.output << ": cannot be written\n";
        return 2;
    }
    std::cout << "wrote " << options.output << " (" << package.zip.size() << " bytes)\n";
    return 0;
}

int Check(const Options& options) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(options.input, bytes)) {
        std::cerr << "cgpack: " << options.input << ": cannot be read\n";
        return 2;
    }
    const std::string name = fs::u8path(options.input).filename().u8string();
    const std::vector<cgpack::Finding> findings = cgpack::ErrorsFirst(cgpack::CheckPackage(bytes.data(), bytes.size(), name));
    int errors = 0;
    for (const cgpack::Finding& finding : findings) {
        std::cout << cgpack::FormatFinding(finding) << "\n";
        if (finding.severity == cgpack::Severity::Error) ++errors;
    }
    std::cout << errors << " error(s), " << findings.size() - static_cast<std::size_t>(errors) << " warning(s)\n";
    return cgpack::ExitStatus(findings);
}

int Show(const Options& options) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(options.input, bytes)) {
        std::cerr << "cgpack: " << options.input << ": cannot be read\n";
        return 2;
    }
    config::PackageArchive archive;
    std::vector<std::uint8_t> text;
    config::SettingsDocument document;
    if (!archive.Open(bytes.data(), bytes.size()) ||
        archive.ReadEntry("config/cg.txt", text) != config::EntryStatus::Ok ||
        !document.Load(text.data(), text.size())) {
        std::cerr << "cgpack: " << options.input << ": no readable config/cg.txt (run cgpack check)\n";
        return 2;
    }
    config::LauncherConfig settings{};
    const bool started = config::ParseSettings(document, settings);
    const bool convert = options.encoding == cgpack::DocumentEncoding::Gbk;
    std::cout << cgpack::DumpSettings(settings, [convert](const char* field) {
        return convert ? cgpack::GbkToUtf8(field) : std::string(field);
    });
    if (!started) {
        std::cerr << "cgpack: linkCount is below 1: the client stops here and reads no further sections\n";
        return 2;
    }
    return 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    Options options;
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (!ParseOptions(args, options)) return Usage();
    if (args[0] == "build") return Build(options);
    if (args[0] == "check") return Check(options);
    if (args[0] == "show") return Show(options);
    return Usage();
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const int length = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), length, nullptr, nullptr);
        arg.resize(arg.size() - 1);
        args.push_back(std::move(arg));
    }
    return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
