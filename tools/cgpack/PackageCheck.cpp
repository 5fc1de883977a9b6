#include "tools/cgpack/PackageCheck.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "skin/DisplayScale.h"
#include "update/ReleaseDocument.h"
#include "update/ReleaseVersion.h"
#include "tools/cgpack/IniIndex.h"
#include "tools/cgpack/PngInfo.h"
#include "tools/cgpack/SettingsDump.h"
#include "tools/cgpack/SettingsSchema.h"
#include "tools/cgpack/Signing.h"
#include "tools/cgpack/TextCodec.h"
#include "tools/cgpack/ValueCheck.h"
#include "tools/cgpack/ZipWriter.h"
#include "util/TextCodec.h"

namespace cgpack {
namespace {

constexpr char kDocument[] = "config/cg.txt";
constexpr char kStyle[] = "config/style.png";
constexpr char kBom[] = "\xEF\xBB\xBF";
// The sound button, whose pictures change with the sound.
constexpr int kSoundType = 19;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The methods the zip format defines, by the names its tools use.
const char* MethodName(unsigned method) {
    switch (method) {
        case 0: return "Store";
        case 1: return "Shrink";
        case 2: case 3: case 4: case 5: return "Reduce";
        case 6: return "Implode";
        case 8: return "Deflate";
        case 9: return "Deflate64";
        case 10: return "PKWARE DCL Implode";
        case 12: return "BZip2";
        case 14: return "LZMA";
        case 16: return "IBM z/OS CMPSC";
        case 18: return "IBM TERSE";
        case 19: return "IBM LZ77";
        case 20: case 93: return "Zstandard";
        case 94: return "MP3";
        case 95: return "XZ";
        case 96: return "JPEG";
        case 97: return "WavPack";
        case 98: return "PPMd";
        case 99: return "AES encryption";
        default: return nullptr;
    }
}

std::string DescribeMethod(unsigned method) {
    const char* name = MethodName(method);
    return name != nullptr ? std::string(name) + " (method " + std::to_string(method) + ")"
                           : "method " + std::to_string(method) + ", which the zip format does not define";
}

// Where a document stops being UTF-8: "line L is not".
std::string NotUtf8Where(const std::string& text) {
    const std::size_t bad = util::FindInvalidUtf8(text);
    if (bad == std::string::npos) return "it is";
    return "line " + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bad), '\n')) +
           " is not";
}

// Every occurrence of one key in one section, however often the section's
// header appears.
struct KeyUses {
    std::string name;  // as first written
    std::vector<IniKey> uses;
};

struct MergedSection {
    std::string name;  // as first written
    std::vector<int> headerLines;
    std::vector<KeyUses> keys;
};

std::vector<MergedSection> Merge(const IniIndex& index) {
    std::vector<MergedSection> sections;
    std::map<std::string, std::size_t> byName;
    for (const IniBlock& block : index.blocks) {
        if (block.lost) continue;
        const std::string lower = LowerAscii(block.name);
        auto found = byName.find(lower);
        if (found == byName.end()) {
            found = byName.emplace(lower, sections.size()).first;
            sections.push_back(MergedSection{block.name, {}, {}});
        }
        MergedSection& section = sections[found->second];
        if (block.line != 0) section.headerLines.push_back(block.line);
        for (const IniKey& key : block.keys) {
            auto same = std::find_if(section.keys.begin(), section.keys.end(),
                                     [&](const KeyUses& k) { return SameName(k.name, key.name); });
            if (same == section.keys.end()) {
                section.keys.push_back(KeyUses{key.name, {key}});
            } else {
                same->uses.push_back(key);
            }
        }
    }
    return sections;
}

// The pictures the client reads, which may have pictures for twice the size
// beside them; without settings, those it reads whatever they say.
std::set<std::string> PicturesRead(const config::LauncherConfig* settings) {
    std::set<std::string> names{"config/main1.png", kStyle, "config/logo.png"};
    if (settings == nullptr) return names;
    for (std::size_t i = 0; i < settings->links.size(); ++i) {
        if (settings->links[i].type < 1 || settings->links[i].type > 3) continue;
        for (const char* state : {"n", "d", "o"}) {
            names.insert("config/" + std::to_string(i + 1) + "_" + state + ".png");
        }
    }
    return names;
}

class Checker {
public:
    Checker(const std::uint8_t* data, std::size_t size, std::string packageName)
        : m_data(data), m_size(size), m_packageName(std::move(packageName)) {}

    std::vector<Finding> Run() {
        if (m_size == 0 || !m_archive.Open(m_data, m_size)) {
            Error(m_packageName, 0,
                  m_size == 0 ? "the package is empty; the client stops at start-up"
                              : "not a zip archive the client can open; it stops at start-up with \"OpenZip失败\"");
            return std::move(m_findings);
        }
        m_entryNames = m_archive.EntryNames();
        CheckDocument();
        CheckPicture("config/main1.png", Severity::Error,
                     "the launcher's background, read at start-up: the client stops with \"读取图片失败\"");
        m_style = CheckPicture(kStyle, Severity::Error,
                               "the skin of the game window: the player sees \"读取图片失败\" when the game "
                               "window opens, after login, and a window left unfinished");
        CheckPicture("config/logo.png", Severity::Error,
                     "the game window's logo: the player sees \"读取图片失败\" when the game window opens, "
                     "after login, and a window left unfinished");
        if (m_parsed) {
            CheckLauncherPictures();
            CheckPictureNumbers();
            CheckRectangles();
            CheckLauncherSettings();
        }
        CheckDoublePictures();
        return std::move(m_findings);
    }

private:
    void Add(Severity severity, const std::string& entry, int line, std::string message) {
        m_findings.push_back(Finding{severity, entry, line, std::move(message)});
    }
    void Error(const std::string& entry, int line, std::string message) {
        Add(Severity::Error, entry, line, std::move(message));
    }
    void Warn(int line, std::string message) { Add(Severity::Warning, kDocument, line, std::move(message)); }

    // Names that differ only in case or separators: the client's lookup is exact.
    std::string NearMiss(const std::string& name) const {
        for (const std::string& candidate : m_entryNames) {
            std::string slashed = candidate;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            if (SameName(slashed, name)) return " (the package has " + Quote(candidate) + "; names are exact and case-sensitive)";
        }
        // Zipped one folder too high, or the config folder's contents alone.
        const std::string bare = name.substr(name.find('/') + 1);
        for (const std::string& candidate : m_entryNames) {
            std::string slashed = candidate;
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            const bool deeper = slashed.size() > name.size() + 1 &&
                                SameName(slashed.substr(slashed.size() - name.size() - 1), "/" + name);
            if (deeper) {
                const std::string above = candidate.substr(0, candidate.size() - name.size());
                return " (the package has " + Quote(candidate) + ": everything sits one folder deeper, in " +
                       Quote(above) + "; zip the folder config/ itself, so that the package's names start with "
                       "config/, or make the package with cgpack build)";
            }
            if (SameName(slashed, bare)) {
                return " (the package has " + Quote(candidate) +
                       " at its top: the files must be inside a folder config/; zip the folder config/ itself, "
                       "or make the package with cgpack build)";
            }
        }
        return {};
    }

    bool ReadEntry(const std::string& name, Severity severity, const std::string& purpose,
                   std::vector<std::uint8_t>& bytes) {
        switch (m_archive.ReadEntry(name, bytes)) {
            case config::EntryStatus::Ok: return true;
            case config::EntryStatus::Missing:
                Add(severity, name, 0, "missing: " + purpose + NearMiss(name));
                return false;
            case config::EntryStatus::Encrypted:
                Add(severity, name, 0,
                    "protected by a password: the client reads no encrypted entry; repack the package without a "
                    "password, with Deflate or Store (cgpack build does): " + purpose);
                return false;
            case config::EntryStatus::Unsupported: {
                config::EntryInfo info;
                m_archive.Inspect(name, info);
                Add(severity, name, 0,
                    "compressed with " + DescribeMethod(info.method) +
                        ": the client reads only Deflate (8) and Store (0); repack the package with one of them "
                        "(cgpack build deflates): " + purpose);
                return false;
            }
            case config::EntryStatus::TooLarge:
                Add(severity, name, 0, "larger than the client reads (64 MiB): " + purpose);
                return false;
            case config::EntryStatus::Broken:
                Add(severity, name, 0, "cannot be read (damaged: inflating fails, or its size or CRC is wrong): " + purpose);
                return false;
        }
        return false;
    }

    std::optional<PngInfo> CheckPicture(const std::string& name, Severity severity, const std::string& purpose) {
        std::vector<std::uint8_t> bytes;
        if (!ReadEntry(name, severity, purpose, bytes)) return std::nullopt;
        PngInfo info = InspectPng(bytes.data(), bytes.size());
        if (info.ok) return info;
        const OtherPicture other = SniffOtherPicture(bytes.data(), bytes.size());
        if (!other.format.empty()) {
            Add(Severity::Warning, name, 0,
                "a " + other.format + " picture under a .png name (" + std::to_string(other.width) + " x " +
                    std::to_string(other.height) + "): the client draws it, reading what it is, but " +
                    (other.format == "JPEG" ? "without transparency; " : "") +
                    "save it as PNG so that every tool reads it as the client does");
            info.ok = true;
            info.width = other.width;
            info.height = other.height;
            info.problem.clear();
            return info;
        }
        Add(severity, name, 0, "cannot be decoded: " + info.problem + " (" + purpose + ")");
        return std::nullopt;
    }

    void CheckDocument() {
        std::vector<std::uint8_t> bytes;
        if (!ReadEntry(kDocument, Severity::Error, "the settings document; the client stops at start-up with \"读取ini文件失败\"", bytes)) {
            return;
        }
        const std::string text(bytes.begin(), bytes.end());
        if (const Utf16Order utf16 = DetectUtf16(text); utf16 != Utf16Order::None) {
            Error(kDocument, 0, std::string("saved as ") + Utf16Name(utf16) +
                                    ", which the client cannot read: it finds none of the settings and does not "
                                    "start; save it as UTF-8 (in Notepad, Save As with Encoding UTF-8) or make the "
                                    "package with cgpack build, which converts it");
            return;
        }
        if (!m_document.Load(text.data(), text.size())) {
            Error(kDocument, 0, "the INI reader refuses the document; the client stops with \"装载ini文件失败\"");
            return;
        }
        // A UTF-8 document's byte-order mark is skipped, as the client skips it.
        m_index = ScanIni(m_document.Reading().byteOrderMark ? std::string_view(text).substr(3) : std::string_view(text));
        m_sections = Merge(m_index);
        m_parsed = config::ParseSettings(m_document, m_config);
        CheckText(text);
        if (!m_parsed) ReportNoLinks();
        CheckSections();
        if (m_parsed) CheckCounts();
        CheckUpdates();
    }

    // The signed updates need both keys, a public key clients can use and an
    // address they can fetch; and a version they can compare.
    void CheckUpdates() {
        const config::GlobalSettings& g = m_config.global;
        const std::string key = util::Utf16ToUtf8(g.updateKey);
        const std::string versionUrl = util::Utf16ToUtf8(g.versionUrl);
        const std::string exeUrl = util::Utf16ToUtf8(g.exeUrl);
        const std::string version = util::Utf16ToUtf8(g.version);
        if (!key.empty()) {
            const std::optional<UpdatePublicKey> point = update::ReadUpdateKey(key);
            if (!point || !IsCurvePoint(*point)) {
                Error(kDocument, KeyLine("global", "updateKey"),
                      "'updateKey' in [global] is not a public key as cgpack keygen prints it (88 characters of "
                      "base64, nothing else): clients never update");
            }
        }
        if (!versionUrl.empty() && key.empty()) {
            Warn(KeyLine("global", "versionUrl"),
                 "versionUrl is set but updateKey is not: clients never update (they take nothing they cannot verify)");
        }
        if (versionUrl.empty() && !key.empty()) {
            Warn(KeyLine("global", "updateKey"), "updateKey is set but versionUrl is not: clients never update");
        }
        const auto notWebAddress = [](const std::string& url) {
            return !url.empty() && update::ResolveReleaseUrl(url, "version.json").empty();
        };
        if (notWebAddress(versionUrl)) {
            Warn(KeyLine("global", "versionUrl"),
                 "versionUrl is " + Quote(versionUrl) + ", not an http:// or https:// address: clients never update");
        }
        if (notWebAddress(exeUrl)) {
            Warn(KeyLine("global", "exeUrl"), "exeUrl is " + Quote(exeUrl) +
                                                  ", not an http:// or https:// address: clients take no new program");
        }
        if (!key.empty() && !versionUrl.empty() && !update::IsVersion(version)) {
            Warn(KeyLine("global", "version"),
                 "version is " + Quote(version) +
                     ", not dotted numbers such as 1.2.0: clients take every release as newer, and cgpack publish "
                     "refuses this package");
        }
    }

    void CheckText(const std::string& text) {
        const config::DocumentReading& reading = m_document.Reading();
        const bool markFirst = text.compare(0, 3, kBom) == 0;
        if (markFirst && !reading.byteOrderMark) {
            const std::string firstLine = text.substr(3, text.find_first_of("\r\n") - 3);
            const std::size_t start = firstLine.find_first_not_of(" \t");
            const std::size_t close = firstLine.find(']');
            const std::string why = "the document starts with a UTF-8 byte-order mark but is not UTF-8 (" +
                                    NotUtf8Where(text) + "), so the client reads it in " + DescribeReading(reading);
            if (start != std::string::npos && firstLine[start] == '[' && close != std::string::npos) {
                const std::string name = firstLine.substr(start + 1, close - start - 1);
                m_bomHidesSection = true;
                Error(kDocument, 1, why + " and takes the mark for part of the section header [" + name +
                                        "]: it does not see that header and reads the keys below it as "
                                        "belonging to no section" +
                                        (SameName(name, "global") && !m_parsed
                                             ? ", so it finds no linkCount and silently does not start"
                                             : ", so none of them is read") +
                                        "; save the document as UTF-8 throughout, or without the mark");
            } else {
                Warn(1, why + "; save it as UTF-8 throughout, or without the mark");
            }
        }
        CheckCodePage(reading, text);
        // The mark was reported above; the texts are what would show garbled.
        std::string readable = text.substr(0, text.find('\0'));
        if (readable.compare(0, 3, kBom) == 0) readable.replace(0, 3, "   ");
        const std::size_t firstWide = std::find_if(readable.begin(), readable.end(), [](char c) {
                                          return static_cast<unsigned char>(c) >= 0x80;
                                      }) - readable.begin();
        if (!reading.utf8 && reading.codePage == 936 && firstWide < readable.size() &&
            util::FindInvalidUtf8(text) != std::string::npos && !IsWellFormedGbk(readable)) {
            const int line = 1 + static_cast<int>(std::count(
                                     readable.begin(), readable.begin() + static_cast<std::ptrdiff_t>(firstWide), '\n'));
            Warn(line, "the document is neither UTF-8 nor GBK throughout (" + NotUtf8Where(text) +
                           "): the client reads it as GBK, and the texts that are not will show garbled");
        }
        if (m_index.nulLine != 0) Warn(m_index.nulLine, "a NUL byte: the client reads nothing after it");
        for (const IniIgnored& ignored : m_index.ignored) {
            switch (ignored.kind) {
                case IgnoredLine::BrokenHeader:
                    Warn(ignored.line, "section header without ']': the client reads none of the keys below it, up to the next header");
                    break;
                case IgnoredLine::NoEquals:
                    // A mark in front of a comment or a blank first line turns it into such a line.
                    if (!(ignored.line == 1 && text.compare(0, 3, kBom) == 0)) Warn(ignored.line, "line is not read: it has no '='");
                    break;
                case IgnoredLine::EmptyKey:
                    Warn(ignored.line, "line is not read: nothing stands before its '='");
                    break;
            }
        }
    }

    // codepage= decides the reading unless a byte-order mark leads UTF-8;
    // one the client cannot read in counts as none. The verdict is the
    // client's own (util::CanConvertCodePage), the same on every system.
    void CheckCodePage(const config::DocumentReading& reading, const std::string& text) {
        const int declared = reading.declaredCodePage;
        if (declared == 0) return;
        const int line = KeyLine("global", "codepage");
        const std::string named = "codepage=" + std::to_string(declared);
        if (reading.codePage != static_cast<unsigned>(declared)) {
            const bool known =
                declared > 0 && util::SupportOf(static_cast<unsigned>(declared)) != util::CodePageSupport::Unknown;
            Warn(line, named +
                           (known ? " names a code page a settings document cannot be read in (EBCDIC, the 7-bit "
                                    "pages, ISO-2022, HZ, ISCII and UTF-7 give its ASCII bytes other meanings)"
                                  : " names no code page Windows has") +
                           ": the client reads the texts as if it named none, as " + DescribeReading(reading));
        } else if (reading.byteOrderMark && reading.codePage != util::kUtf8CodePage) {
            Warn(line, named + " does not decide how the texts read: the document starts with a UTF-8 byte-order "
                               "mark, and the client reads it as UTF-8 (codepage= chooses only the fonts)");
        } else if (!reading.utf8 && util::FindInvalidUtf8(text) == std::string::npos) {
            // Text of a UTF-8 editor under a codepage= left from before, or
            // text of that code page that happens to be UTF-8 too.
            const std::size_t wide = std::find_if(text.begin(), text.end(), [](char c) {
                                         return static_cast<unsigned char>(c) >= 0x80;
                                     }) - text.begin();
            if (wide == text.size()) return;
            const std::size_t newlineBefore = text.rfind('\n', wide);
            const std::size_t start = newlineBefore == std::string::npos ? 0 : newlineBefore + 1;
            const std::string value = text.substr(start, text.find_first_of("\r\n", wide) - start);
            const std::string shown = util::Utf16ToUtf8(util::DecodeCodePage(reading.codePage, value));
            Warn(line, named + ", and the document is UTF-8 throughout as well: the client reads its texts in code "
                               "page " + std::to_string(declared) + ", as codepage= says (\"" + shown +
                               "\"; in UTF-8 it would be \"" + value + "\"); if they are UTF-8, remove codepage=");
        }
    }

    const MergedSection* FindSection(const std::string& name) const {
        for (const MergedSection& section : m_sections) {
            if (SameName(section.name, name)) return &section;
        }
        return nullptr;
    }

    int SectionLine(const std::string& name) const {
        const MergedSection* section = FindSection(name);
        return section == nullptr || section->headerLines.empty() ? 0 : section->headerLines.front();
    }

    // Line of the value the client reads, else of the section header.
    int KeyLine(const std::string& section, const std::string& key) const {
        if (const MergedSection* s = FindSection(section)) {
            for (const KeyUses& k : s->keys) {
                if (SameName(k.name, key)) return k.uses.back().line;
            }
        }
        return SectionLine(section);
    }

    void ReportNoLinks() {
        const char* value = m_document.GetString("global", "linkCount", nullptr);
        std::string message;
        if (FindSection("global") == nullptr || SectionLine("global") == 0) {
            if (m_bomHidesSection) return;  // the mark is the reason, already reported
            message = "no [global] section the client can see, so no linkCount: the client silently does not start";
        } else if (value == nullptr) {
            message = "[global] has no linkCount: the client silently does not start (it needs at least 1)";
        } else {
            message = "linkCount is " + Quote(value) + ", read as " + std::to_string(config::ReadDecimal(value)) +
                      ": below 1 the client silently does not start";
        }
        Error(kDocument, KeyLine("global", "linkCount"), message);
    }

    int CountOf(SectionKind kind) const {
        switch (kind) {
            case SectionKind::Link: return static_cast<int>(m_config.links.size());
            case SectionKind::Menu: return static_cast<int>(m_config.menus.size());
            case SectionKind::GamePic: return static_cast<int>(m_config.gamePics.size());
            case SectionKind::GameButton: return static_cast<int>(m_config.gameButtons.size());
            case SectionKind::Global: break;
        }
        return 0;
    }

    void CheckSections() {
        for (const MergedSection& section : m_sections) {
            for (std::size_t i = 1; i < section.headerLines.size(); ++i) {
                Warn(section.headerLines[i], "section [" + section.name + "] appears again (first at line " +
                                                 std::to_string(section.headerLines.front()) +
                                                 "); the client merges the two");
            }
            if (section.headerLines.empty() || section.name.empty()) {
                if (!m_bomHidesSection && !section.keys.empty()) {
                    Warn(section.keys.front().uses.front().line,
                         "keys above the first section header belong to no section and are not read");
                }
                continue;
            }
            const std::optional<SectionName> parsed = ParseSectionName(section.name);
            if (!parsed) {
                Warn(section.headerLines.front(), "unknown section [" + section.name + "] is not read" + SuggestSection(section.name));
                continue;
            }
            if (parsed->kind != SectionKind::Global && m_parsed && parsed->number > CountOf(parsed->kind)) {
                Warn(section.headerLines.front(), "[" + section.name + "] is not read: " + CountKey(parsed->kind) +
                                                      " is " + std::to_string(CountOf(parsed->kind)));
            }
            for (const KeyUses& key : section.keys) CheckKey(section, parsed->kind, key);
        }
    }

    void CheckKey(const MergedSection& section, SectionKind kind, const KeyUses& key) {
        const std::string where = "[" + section.name + "]";
        const KeySpec* spec = FindKey(kind, key.name);
        if (spec == nullptr) {
            Warn(key.uses.back().line, "unknown key " + Quote(key.name) + " in " + where + " is not read" + SuggestKey(kind, key.name));
            return;
        }
        for (std::size_t i = 1; i < key.uses.size(); ++i) {
            Warn(key.uses[i].line, Quote(key.name) + " appears again in " + where + " (first at line " +
                                       std::to_string(key.uses.front().line) + "); the client reads only the last one");
        }
        const std::string problem =
            ValueProblem(*spec, "[" + section.name + "]", m_document.GetString(section.name.c_str(), key.name.c_str(), ""),
                         m_document.GetText(section.name.c_str(), key.name.c_str(), u""));
        if (!problem.empty()) Warn(key.uses.back().line, problem);
    }

    void CheckCounts() {
        for (SectionKind kind : {SectionKind::Link, SectionKind::Menu, SectionKind::GamePic, SectionKind::GameButton}) {
            std::set<int> present;
            for (const MergedSection& section : m_sections) {
                if (section.headerLines.empty()) continue;
                const std::optional<SectionName> parsed = ParseSectionName(section.name);
                if (parsed && parsed->kind == kind) present.insert(parsed->number);
            }
            const int count = CountOf(kind);
            std::vector<int> missing;
            int total = 0;
            for (int i = 1; i <= count; ++i) {
                if (present.count(i) != 0) continue;
                if (missing.size() < 3) missing.push_back(i);
                ++total;
            }
            if (total == 0) continue;
            std::string names;
            for (int i : missing) names += (names.empty() ? "[" : ", [") + std::string(SectionPrefix(kind)) + std::to_string(i) + "]";
            if (total > static_cast<int>(missing.size())) names += " and " + std::to_string(total - static_cast<int>(missing.size())) + " more";
            Warn(KeyLine("global", CountKey(kind)), std::string(CountKey(kind)) + " is " + std::to_string(count) +
                                                        " but the document has no " + names +
                                                        ": the client reads " + (total == 1 ? "it" : "them") + " with defaults" +
                                                        (kind == SectionKind::Link ? " (type 0: nothing is made)" : ""));
        }
    }

    bool LauncherShown() const { return util::FieldLength(m_config.global.firstUrl) <= 2; }

    void CheckLauncherPictures() {
        const Severity severity = LauncherShown() ? Severity::Error : Severity::Warning;
        const std::string when = LauncherShown() ? "" : " (the launcher is not shown while firstUrl is set)";
        for (std::size_t i = 0; i < m_config.links.size(); ++i) {
            const int type = m_config.links[i].type;
            if (type < 1 || type > 3) continue;
            const int n = static_cast<int>(i) + 1;
            const char* states[3][2] = {{"n", "resting"}, {"d", "pressed"}, {"o", "hover"}};
            for (const auto& state : states) {
                const std::string name = "config/" + std::to_string(n) + "_" + state[0] + ".png";
                CheckPicture(name, severity,
                             std::string(state[1]) + " picture of the launcher button of [link" + std::to_string(n) +
                                 "]; the launcher stops making its controls there" + when);
            }
        }
    }

    bool NamesPicture(int number) const {
        return number >= 1 && static_cast<std::size_t>(number) <= m_config.gamePics.size();
    }

    void CheckPictureNumbers() {
        const std::string entries = m_config.gamePics.size() == 1
                                        ? "is 1 gamePic entry"
                                        : "are " + std::to_string(m_config.gamePics.size()) + " gamePic entries";
        // Keys left out all take the same default: one finding for all of them.
        std::vector<std::string> defaulted;
        for (int i = 1; i <= 8; ++i) {
            const int number = m_config.edgeImages[static_cast<std::size_t>(i - 1)];
            if (NamesPicture(number)) continue;
            const std::string key = "edgeImage" + std::to_string(i);
            if (m_document.GetString("global", key.c_str(), nullptr) == nullptr) {
                defaulted.push_back(key);
                continue;
            }
            Error(kDocument, KeyLine("global", key),
                  key + " is " + std::to_string(number) + " but there " + entries +
                      ": that piece of the game window's frame has no picture");
        }
        if (!defaulted.empty()) {
            std::string keys;
            for (const std::string& key : defaulted) keys += (keys.empty() ? "" : ", ") + key;
            Error(kDocument, SectionLine("global"),
                  keys + (defaulted.size() == 1 ? " is missing and reads as 9" : " are missing and read as 9") +
                      ", but there " + entries + ": " + (defaulted.size() == 1 ? "that piece" : "those pieces") +
                      " of the game window's frame " + (defaulted.size() == 1 ? "has" : "have") + " no picture");
        }
        for (std::size_t i = 0; i < m_config.gameButtons.size(); ++i) {
            const int number = m_config.gameButtons[i].image;
            const std::string section = "gamebutton" + std::to_string(i + 1);
            if (!NamesPicture(number)) {
                Warn(KeyLine(section, "image"), "image " + std::to_string(number) + " of [" + section +
                                                    "] names no gamePic entry (there are " +
                                                    std::to_string(m_config.gamePics.size()) + "): the client makes no button for it");
                continue;
            }
            CheckMuteImage(section, m_config.gameButtons[i]);
        }
    }

    // The sound button's picture while the sound is off.
    void CheckMuteImage(const std::string& section, const config::GameButtonEntry& button) {
        const bool written = m_document.GetString(section.c_str(), "muteImage", nullptr) != nullptr;
        const int line = KeyLine(section, "muteImage");
        if (button.type != kSoundType) {
            if (written) {
                Warn(line, "muteImage of [" + section + "] is read only for buttons of type 19 (sound on and off); this one is type " +
                               std::to_string(button.type));
            }
            return;
        }
        if (!NamesPicture(button.muteImage)) {
            Warn(line, "muteImage " + std::to_string(button.muteImage) + " of [" + section +
                           "] names no gamePic entry (there are " + std::to_string(m_config.gamePics.size()) +
                           "): the button keeps the pictures of its image while the sound is off");
            return;
        }
        const config::GamePicEntry& muted = m_config.gamePics[static_cast<std::size_t>(button.muteImage - 1)];
        if (muted.width == button.width && muted.height == button.height) return;
        Warn(line, "muteImage " + std::to_string(button.muteImage) + " of [" + section + "] is " +
                       std::to_string(muted.width) + " x " + std::to_string(muted.height) + " but the button is " +
                       std::to_string(button.width) + " x " + std::to_string(button.height) +
                       " (its image): while the sound is off its pictures are drawn at their own size from the button's corner");
    }

    void CheckRectangles() {
        if (!m_style) return;
        const long long width = m_style->width, height = m_style->height;
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        std::set<int> usedByButtons;
        std::map<int, std::string> firstButton;
        for (std::size_t i = 0; i < m_config.gameButtons.size(); ++i) {
            const config::GameButtonEntry& button = m_config.gameButtons[i];
            if (!NamesPicture(button.image)) continue;
            std::vector<int> numbers{button.image};
            if (button.type == kSoundType && NamesPicture(button.muteImage)) numbers.push_back(button.muteImage);
            for (int number : numbers) {
                usedByButtons.insert(number);
                firstButton.emplace(number, "[gamebutton" + std::to_string(i + 1) + "]");
            }
        }
        std::set<int> used(usedByButtons);
        for (int number : m_config.edgeImages) {
            if (NamesPicture(number)) used.insert(number);
        }
        for (std::size_t i = 0; i < m_config.gamePics.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            const config::GamePicEntry& pic = m_config.gamePics[i];
            const std::string section = "gamePic" + std::to_string(number);
            const int line = SectionLine(section) != 0 ? SectionLine(section) : KeyLine("global", "picCount");
            const std::string rect = "x=" + std::to_string(pic.x) + " y=" + std::to_string(pic.y) + " width=" +
                                     std::to_string(pic.width) + " height=" + std::to_string(pic.height);
            if (used.count(number) != 0 && (pic.width <= 0 || pic.height <= 0)) {
                Warn(line, "[" + section + "] (" + rect + ") is used but holds no pixels");
                continue;
            }
            auto outside = [&](long long y) {
                return pic.x < 0 || y < 0 || pic.x + static_cast<long long>(pic.width) > width ||
                       y + static_cast<long long>(pic.height) > height;
            };
            if (outside(pic.y)) {
                Error(kDocument, line, "[" + section + "] (" + rect + ") reaches beyond " + kStyle + " (" + size + ")");
                continue;
            }
            if (usedByButtons.count(number) == 0) continue;
            const long long step = static_cast<long long>(pic.height) + pic.interval;
            const char* states[2] = {"pressed", "hover"};
            for (int k = 1; k <= 2; ++k) {
                const long long y = pic.y + k * step;
                if (!outside(y)) continue;
                Error(kDocument, line, std::string("the ") + states[k - 1] + " picture of " + firstButton[number] + " in [" +
                                           section + "] (y=" + std::to_string(y) + ", interval=" + std::to_string(pic.interval) +
                                           ") reaches beyond " + kStyle + " (" + size + ")");
                break;
            }
        }
    }

    std::set<std::string> ScaledPictureNames() const { return PicturesRead(m_parsed ? &m_config : nullptr); }

    // A picture for twice the size serves at scales above 150 % when it is
    // exactly twice its picture; otherwise the client enlarges the 1x one.
    void CheckDoublePictures() {
        const std::set<std::string> read = ScaledPictureNames();
        const std::string suffix = "@2x.png";
        for (const std::string& name : m_entryNames) {
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
                continue;
            }
            const std::string one = name.substr(0, name.size() - suffix.size()) + ".png";
            if (read.count(one) == 0) {
                Add(Severity::Warning, name, 0,
                    "a picture for twice the size of " + one + ", which the client does not read: never used");
                continue;
            }
            std::vector<std::uint8_t> bytes;
            if (m_archive.ReadEntry(name, bytes) != config::EntryStatus::Ok) {
                Add(Severity::Warning, name, 0, "cannot be read: the client enlarges " + one + " instead");
                continue;
            }
            const PngInfo twice = InspectPng(bytes.data(), bytes.size());
            if (!twice.ok) {
                Add(Severity::Warning, name, 0,
                    "cannot be decoded: " + twice.problem + " (the client enlarges " + one + " instead)");
                continue;
            }
            if (m_archive.ReadEntry(one, bytes) != config::EntryStatus::Ok) continue;  // reported with its picture
            const PngInfo info = InspectPng(bytes.data(), bytes.size());
            if (!info.ok || skin::IsDoubleOf(twice.width, twice.height, info.width, info.height)) continue;
            Add(Severity::Warning, name, 0,
                std::to_string(twice.width) + " x " + std::to_string(twice.height) + ", not twice " + one + " (" +
                    std::to_string(info.width) + " x " + std::to_string(info.height) + ", so " +
                    std::to_string(2 * static_cast<long long>(info.width)) + " x " +
                    std::to_string(2 * static_cast<long long>(info.height)) + "): the client enlarges " + one +
                    " instead");
        }
    }

    void CheckLauncherSettings() {
        if (!LauncherShown()) return;
        const bool hasPage = std::any_of(m_config.links.begin(), m_config.links.end(),
                                         [](const config::LinkEntry& link) { return link.type == 4; });
        if (!hasPage) {
            Warn(KeyLine("global", "linkCount"), "no link entry of type 4 and no firstUrl: the launcher has no page, so the game is never reached");
        }
        if (m_config.gameHeader.empty()) {
            Warn(KeyLine("global", "gameheader"), "gameheader is empty: the launcher takes its very first navigation (even about:blank) as the game page");
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::string m_packageName;
    std::vector<Finding> m_findings;
    config::PackageArchive m_archive;
    std::vector<std::string> m_entryNames;
    config::SettingsDocument m_document;
    IniIndex m_index;
    std::vector<MergedSection> m_sections;
    config::LauncherConfig m_config{};
    bool m_parsed = false;
    bool m_bomHidesSection = false;
    std::optional<PngInfo> m_style;
};

}  // namespace

std::vector<Finding> CheckPackage(const std::uint8_t* data, std::size_t size, const std::string& packageName) {
    return Checker(data, size, packageName).Run();
}

std::vector<std::string> UnreadEntries(const std::uint8_t* data, std::size_t size) {
    config::PackageArchive archive;
    std::vector<std::uint8_t> text;
    config::SettingsDocument document;
    if (size == 0 || !archive.Open(data, size) || archive.ReadEntry(kDocument, text) != config::EntryStatus::Ok ||
        !document.Load(text.data(), text.size())) {
        return {};
    }
    auto settings = std::make_unique<config::LauncherConfig>();
    const bool parsed = config::ParseSettings(document, *settings);
    const std::set<std::string> pictures = PicturesRead(parsed ? settings.get() : nullptr);
    std::vector<std::string> unread;
    for (const std::string& name : archive.EntryNames()) {
        if (name == kDocument || pictures.count(name) != 0) continue;
        const std::string suffix = "@2x.png";
        // Pictures for twice the size of a picture read: check judges them.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            pictures.count(name.substr(0, name.size() - suffix.size()) + ".png") != 0) {
            continue;
        }
        unread.push_back(name);
    }
    std::sort(unread.begin(), unread.end());
    return unread;
}

std::string DocumentReadingOf(const std::uint8_t* data, std::size_t size) {
    config::PackageArchive archive;
    std::vector<std::uint8_t> text;
    config::SettingsDocument document;
    if (size == 0 || !archive.Open(data, size) || archive.ReadEntry(kDocument, text) != config::EntryStatus::Ok ||
        !document.Load(text.data(), text.size())) {
        return std::string();
    }
    return DescribeReading(document.Reading());
}

std::string FormatFinding(const Finding& finding) {
    std::string out = finding.entry;
    if (finding.line > 0) out += ":" + std::to_string(finding.line);
    out += finding.severity == Severity::Error ? ": error: " : ": warning: ";
    return out + finding.message;
}

std::vector<Finding> ErrorsFirst(std::vector<Finding> findings) {
    std::stable_partition(findings.begin(), findings.end(),
                          [](const Finding& f) { return f.severity == Severity::Error; });
    return findings;
}

int ExitStatus(const std::vector<Finding>& findings) {
    int status = 0;
    for (const Finding& f : findings) status = std::max(status, f.severity == Severity::Error ? 2 : 1);
    return status;
}

}  // namespace cgpack
