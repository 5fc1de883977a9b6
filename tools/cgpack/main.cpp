// cgpack: builds, checks, shows and previews the configuration package
// config.zip, and publishes signed releases of it; on Linux it also makes the
// players' setup program.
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
#include "tools/cgpack/PngCodec.h"
#include "tools/cgpack/Preview.h"
#include "tools/cgpack/Publish.h"
#include "tools/cgpack/SettingsDump.h"
#include "tools/cgpack/Symbolize.h"
#include "tools/cgpack/TextCodec.h"
#ifndef _WIN32
#include "tools/cgpack/Dist.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr char kUsage[] =
    "usage: cgpack build DIR -o config.zip [--encoding gbk|none]\n"
    "       cgpack check config.zip\n"
    "       cgpack show config.zip\n"
    "       cgpack preview config.zip -o DIR [--work-area WxH] [--scale 1|1.25|1.5|1.75|2] [--font FONT]\n"
    "       cgpack dist config.zip -o GameSetup.exe --name NAME [--exe PATH] [--icon ICO]\n"
    "                   [--exe-name NAME.exe] [--document-mode 11000|11001|none]\n"
    "       cgpack symbolize REPORT.txt --program UNSTRIPPED/GameClient.exe\n"
    "       cgpack keygen KEYFILE\n"
    "       cgpack publish --key KEYFILE --package config.zip [--exe GameClient.exe] --out DIR\n";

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

// Options after the command: one positional argument and the options.
struct Options {
    std::string input, output;
    cgpack::DocumentEncoding encoding = cgpack::DocumentEncoding::Gbk;
    int workWidth = 1280, workHeight = 1024;
    bool workAreaGiven = false;
    int dpi = 96;
    std::string font, name, exe, icon;
    std::string exeName;  // none given: cgpack::DefaultExeName of the game's name
    std::string documentMode = "11000";
};

bool ParseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || !cgpack::PictureSizeAllowed(w, h)) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// A display scale from 100 % to 400 % whose dots per inch are whole: 1, 1.25, 1.5, 1.75, 2 ...
bool ParseScale(const std::string& text, int& dpi) {
    double scale = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%lf%c", &scale, &tail) != 1 || !(scale >= 1.0 && scale <= 4.0)) return false;
    const double exact = scale * 96.0;
    const int whole = static_cast<int>(exact + 0.5);
    if (exact - whole > 1e-6 || whole - exact > 1e-6) return false;
    dpi = whole;
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            options.output = args[++i];
        } else if (args[i] == "--encoding" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (value == "gbk") options.encoding = cgpack::DocumentEncoding::Gbk;
            else if (value == "none") options.encoding = cgpack::DocumentEncoding::None;
            else return false;
        } else if (args[i] == "--work-area" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], options.workWidth, options.workHeight)) return false;
            options.workAreaGiven = true;
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            if (!ParseScale(args[++i], options.dpi)) return false;
        } else if (args[i] == "--font" && i + 1 < args.size()) {
            options.font = args[++i];
        } else if (args[i] == "--name" && i + 1 < args.size()) {
            options.name = args[++i];
        } else if (args[i] == "--exe" && i + 1 < args.size()) {
            options.exe = args[++i];
        } else if (args[i] == "--icon" && i + 1 < args.size()) {
            options.icon = args[++i];
        } else if (args[i] == "--exe-name" && i + 1 < args.size()) {
            options.exeName = args[++i];
        } else if (args[i] == "--document-mode" && i + 1 < args.size()) {
            options.documentMode = args[++i];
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
    if (!package.layout.empty()) std::cout << "read " << options.input << ": " << package.layout << "\n";
    if (!package.leftOut.empty()) {
        std::cout << "left out (system and editor litter):";
        for (const std::string& name : package.leftOut) std::cout << " " << name;
        std::cout << "\n";
    }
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

// Errors first, then warnings, and a count; the exit status of check.
int ListFindings(const std::vector<cgpack::Finding>& found) {
    const std::vector<cgpack::Finding> findings = cgpack::ErrorsFirst(found);
    int errors = 0;
    for (const cgpack::Finding& finding : findings) {
        std::cout << cgpack::FormatFinding(finding) << "\n";
        if (finding.severity == cgpack::Severity::Error) ++errors;
    }
    std::cout << errors << " error(s), " << findings.size() - static_cast<std::size_t>(errors) << " warning(s)\n";
    return cgpack::ExitStatus(findings);
}

// Before making something of a package: its findings listed, and false
// (with `refusal` said) when the client would stumble over it.
bool PassesCheck(const std::string& package, const char* refusal) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(package, bytes)) {
        std::cerr << "cgpack: " << package << ": cannot be read\n";
        return false;
    }
    const std::string packageName = fs::u8path(package).filename().u8string();
    if (ListFindings(cgpack::CheckPackage(bytes.data(), bytes.size(), packageName)) == 2) {
        std::cerr << "cgpack: " << package << " has errors the client stumbles over; " << refusal << "\n";
        return false;
    }
    return true;
}

int Check(const Options& options) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(options.input, bytes)) {
        std::cerr << "cgpack: " << options.input << ": cannot be read\n";
        return 2;
    }
    const std::string name = fs::u8path(options.input).filename().u8string();
    const std::string reading = cgpack::DocumentReadingOf(bytes.data(), bytes.size());
    if (!reading.empty()) std::cout << "config/cg.txt: the client reads its texts as " << reading << "\n";
    return ListFindings(cgpack::CheckPackage(bytes.data(), bytes.size(), name));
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
    std::cout << cgpack::DumpSettings(settings, document.Reading());
    if (!started) {
        std::cerr << "cgpack: linkCount is below 1: the client stops here and reads no further sections\n";
        return 2;
    }
    return 0;
}

int Preview(const Options& options) {
    if (options.output.empty()) return Usage();
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(options.input, bytes)) {
        std::cerr << "cgpack: " << options.input << ": cannot be read\n";
        return 2;
    }
    cgpack::TextPainter text;
    std::string error;
    if (!text.Open(options.font, error)) {
        std::cerr << "cgpack: " << error << "\n";
        return 2;
    }
    cgpack::PreviewOptions settings;
    settings.scale = skin::DisplayScale(options.dpi);
    // Without a work area given, the display at that scale shows as much as the default one.
    settings.workAreaWidth = options.workAreaGiven ? options.workWidth : settings.scale.Px(options.workWidth);
    settings.workAreaHeight = options.workAreaGiven ? options.workHeight : settings.scale.Px(options.workHeight);
    const cgpack::Preview preview = cgpack::MakePreview(bytes.data(), bytes.size(), settings, text);
    if (!preview.ok) {
        std::cerr << "cgpack: " << options.input << ": " << preview.error << "\n";
        return 2;
    }
    std::error_code failed;
    fs::create_directories(fs::u8path(options.output), failed);
    for (const cgpack::PreviewPicture& picture : preview.pictures) {
        std::vector<std::uint8_t> png;
        const fs::path path = fs::u8path(options.output) / picture.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (cgpack::EncodePng(picture.picture, png, error)) {
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        out.close();
        if (!out || png.empty()) {
            std::cerr << "cgpack: " << path.u8string() << ": cannot be written\n";
            return 2;
        }
        std::cout << "wrote " << path.u8string() << " (" << picture.picture.Width() << " x "
                  << picture.picture.Height() << ")\n";
    }
    return ListFindings(preview.findings);
}

#ifndef _WIN32
// The shipped 32-bit client of the build tree this cgpack belongs to.
std::string ShippedClient() {
    std::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    if (failed) return "build/win32/GameClient.exe";
    return (self.parent_path().parent_path() / "win32" / "GameClient.exe").lexically_normal().u8string();
}

bool IsIcon(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    return ReadFile(path, bytes) && bytes.size() > 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 &&
           bytes[3] == 0 && (bytes[4] | bytes[5]) != 0;
}

int Dist(const Options& options) {
    if (options.output.empty() || options.name.empty()) return Usage();
    if (!PassesCheck(options.input, "no setup program made")) return 2;
    cgpack::DistInputs inputs{options.name, options.input, options.exe.empty() ? ShippedClient() : options.exe,
                              options.icon, options.output};
    inputs.exeName = options.exeName.empty() ? cgpack::DefaultExeName(options.name) : options.exeName;
    std::string problem = cgpack::NameProblem(inputs.name);
    if (problem.empty()) problem = cgpack::ExeNameProblem(inputs.exeName);
    if (problem.empty() && !cgpack::ParseDocumentMode(options.documentMode, inputs.documentMode)) {
        problem = "--document-mode " + options.documentMode + ": not 11000, 11001 or none";
    }
    if (problem.empty()) {
        switch (cgpack::ProgramMachine(inputs.exe)) {
            case cgpack::Machine::Unreadable:
                problem = inputs.exe + ": cannot be read (build it with scripts/build, or pass --exe PATH)";
                break;
            case cgpack::Machine::NotWindows: problem = inputs.exe + ": not a Windows program"; break;
            case cgpack::Machine::Other: problem = inputs.exe + ": not a program for x86 Windows"; break;
            case cgpack::Machine::X86: break;
            case cgpack::Machine::X64:
                inputs.x64 = true;
                std::cerr << "cgpack: warning: " << inputs.exe
                          << " is a 64-bit program: the setup program is 64-bit too and runs on 64-bit Windows only\n";
                break;
        }
    }
    if (problem.empty() && !inputs.icon.empty() && !IsIcon(inputs.icon)) problem = inputs.icon + ": not an icon (.ico) file";
    if (!problem.empty()) {
        std::cerr << "cgpack: " << problem << "\n";
        return 2;
    }
    std::string log;
    if (!cgpack::BuildInstaller(inputs, log)) {
        std::cerr << log << "cgpack: makensis failed; no setup program made\n";
        return 2;
    }
    std::error_code failed;
    std::cout << "wrote " << options.output << " (" << fs::file_size(fs::u8path(options.output), failed)
              << " bytes): " << inputs.exe << " as " << inputs.exeName << ", and " << options.input << "\n";
    return 0;
}
#endif

// A player's crash report, its frames named from the unstripped program.
int Symbolize(const std::vector<std::string>& args) {
    if (args.size() != 4 || args[2] != "--program") return Usage();
    std::string output, error;
    const int status = cgpack::RunSymbolize(args[1], args[3], output, error);
    std::cout << output;
    if (!error.empty()) std::cerr << "cgpack: " << error << "\n";
    return status;
}

// A signed release of a package that passes the check, ready to upload.
int Publish(const std::vector<std::string>& args) {
    cgpack::PublishRequest request;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string* value = args[i] == "--key" ? &request.keyFile
                             : args[i] == "--package" ? &request.package
                             : args[i] == "--exe" ? &request.exe
                             : args[i] == "--out" ? &request.outDir
                                                  : nullptr;
        if (value == nullptr || i + 1 == args.size() || !value->empty()) return Usage();
        *value = args[++i];
    }
    if (request.keyFile.empty() || request.package.empty() || request.outDir.empty()) return Usage();
    if (!PassesCheck(request.package, "nothing published")) return 2;
    return cgpack::Publish(request, std::cout, std::cerr);
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage();
    Options options;
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (args[0] == "symbolize") return Symbolize(args);
    if (args[0] == "keygen") return args.size() == 2 ? cgpack::Keygen(args[1], std::cout, std::cerr) : Usage();
    if (args[0] == "publish") return Publish(args);
    if (!ParseOptions(args, options)) return Usage();
    if (args[0] == "build") return Build(options);
    if (args[0] == "check") return Check(options);
    if (args[0] == "show") return Show(options);
    if (args[0] == "preview") return Preview(options);
#ifndef _WIN32
    if (args[0] == "dist") return Dist(options);
#else
    if (args[0] == "dist") {
        std::cerr << "cgpack: dist runs Debian's makensis: use the Linux build of cgpack (build/release/cgpack)\n";
        return 64;
    }
#endif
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
