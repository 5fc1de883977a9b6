/*
 * Draws what a settings package looks like in the client and collects the warnings that only
 * drawing can show. MakePreview runs one Painter: Run takes over the findings of CheckPackage,
 * Load fills the settings, the line index and the pictures, then DrawLauncher and DrawGame paint
 * canvases and append them to the result. Drawing relies on those shared members, so Load must
 * succeed first. Positions come from the launcher and game layout functions; the code here paints
 * them and compares the areas. Areas that stick out or collide are outlined and passed to Report.
 */
#include "tools/cgpack/Preview.h"

#include "tools/cgpack/PngInfo.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "game/GameLayout.h"
#include "game/ScaledLayout.h"
#include "launcher/LauncherRules.h"
#include "skin/PictureScale.h"
#include "tools/cgpack/IniIndex.h"
#include "tools/cgpack/PngCodec.h"
#include "tools/cgpack/PngInfo.h"
#include "util/Saturate.h"
#include "util/TextCodec.h"

namespace cgpack {
namespace {

constexpr char kDocument[] = "config/cg.txt";
constexpr char kStyle[] = "config/style.png";
constexpr char kMain[] = "config/main1.png";
constexpr char kLogo[] = "config/logo.png";
constexpr Rgba kBlack{0, 0, 0, 0xff};
// The game buttons that show only after something happens: the user name's
// anchor never, the GM chat button once the chat page names itself.
constexpr int kGmButtonType = 14;
constexpr int kMaximiseType = 6;
constexpr int kRestoreType = 10;
constexpr int kCheckBoxType = 18;
constexpr int kSoundType = 19;

// The right and bottom edges lie just past the last pixel: Sized(10, 20, 24, 24) is
// (10,20)-(34,44). The sums are made in long long, so a position and a size from 32-bit settings
// cannot overflow.
Area Sized(long long x, long long y, long long width, long long height) { return {x, y, x + width, y + height}; }
Area FromBox(const skin::Box& b) { return {b.left, b.top, b.right, b.bottom}; }
// For the client's layout functions, which take 32-bit rectangles.
game::Rect ToRect(const Area& a) {
    return {util::Saturate(a.left), util::Saturate(a.top), util::Saturate(a.right), util::Saturate(a.bottom)};
}

// Touching the border counts as inside: (0,0)-(100,50) is inside a 100 x 50 picture,
// (1,0)-(101,50) is not.
bool Inside(const Area& r, long long width, long long height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Areas that only share an edge do not overlap: for (0,0)-(10,10) and (10,0)-(20,10), b.left <
// a.right is 10 < 10. An area without pixels overlaps nothing.
bool Overlap(const Area& a, const Area& b) {
    return a.Width() > 0 && a.Height() > 0 && b.Width() > 0 && b.Height() > 0 && a.left < b.right &&
           b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Has pixels, none of them in the picture.
bool OffPicture(const Area& r, const Raster& picture) {
    return r.Width() > 0 && r.Height() > 0 && !Overlap(r, Area(0, 0, picture.Width(), picture.Height()));
}

std::string Describe(const Area& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string Size(long long width, long long height) { return std::to_string(width) + " x " + std::to_string(height); }

// Packs each pixel as alpha, red, green, blue from the top byte down, so opaque red becomes
// 0xffff0000. ToRaster unpacks the same order; the two must change together.
skin::Picture ToPicture(const Raster& r) {
    skin::Picture p{r.Width(), r.Height(), {}};
    p.pixels.reserve(r.Pixels().size());
    for (const Rgba& c : r.Pixels()) {
        p.pixels.push_back(std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    }
    return p;
}

Raster ToRaster(const skin::Picture& p) {
    if (p.Empty()) return Raster();
    Raster r(p.width, p.height, Rgba{0, 0, 0, 0});
    // Relies on the picture holding width x height pixels, as the raster was sized from those two
    // numbers.
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const std::uint32_t v = p.pixels[i];
        r.Pixels()[i] = Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)};
    }
    return r;
}

// A button of the game window as the client makes it, and where it is in one
// window state.
struct GameButton {
    int index;  // position in the settings' list, from 0
    // Points into the list held by the Painter's settings, so it is valid only while that list
    // stays unchanged.
    const config::GameButtonEntry* entry;
    int pictureNumber;   // the gamePic entry its pictures come from
    game::Rect picture;  // resting picture in style.png
    int interval;
    // Top left of `at`, kept as a point for placing the check box.
    game::Point corner;
    Area at;
    // False for a button the client makes but hides in this state. It gets a dashed outline and
    // takes no part in the overlap and position checks.
    bool shown;
};

// Makes one preview and is then used up, because Run moves the result out. It keeps references to
// the options and the text painter and a bare pointer to the package bytes, so all three must
// outlive it.
class Painter {
public:
    Painter(const std::uint8_t* data, std::size_t size, const PreviewOptions& options, TextPainter& text)
        : m_data(data), m_size(size), m_options(options), m_text(text), m_config(std::make_unique<config::LauncherConfig>()),
          m_scale(options.scale) {
        // At 100 % the text painter keeps the height its caller gave it.
        if (!m_scale.IsIdentity()) m_text.SetPixelHeight(m_scale.Px(kTextPixels));
    }

    Preview Run() {
        // One verdict: check's findings, then what only the pictures show.
        for (Finding& finding : CheckPackage(m_data, m_size)) {
            Report(finding.severity, finding.entry, finding.line, std::move(finding.message));
        }
        // The findings gathered so far are returned along with the error, and ok is not set.
        if (!Load()) return std::move(m_result);
        DrawLauncher();
        // Frame, title buttons and their states are all cut from style.png, so without it there
        // are no game pictures; the launcher picture does not depend on it.
        if (m_hasStyle) {
            const game::Rect workArea{0, 0, m_options.workAreaWidth, m_options.workAreaHeight};
            const auto& g = m_config->global;
            // The restored size starts from the smallest game window the settings allow, brought
            // to the preview's scale before it is placed in the work area.
            const game::Rect restored =
                game::RestoreRect(workArea, m_scale.Px(g.minGameWidth), m_scale.Px(g.minGameHeight));
            DrawGame("game.png", game::WindowState::Maximised, workArea.Width(), workArea.Height(), 0);
            DrawGame("game-restored.png", game::WindowState::Normal, restored.Width(), restored.Height(), 0);
            // Button state 2 selects the hover pictures. It applies to all buttons at once, though
            // a real pointer would be over one.
            DrawGame("game-hover.png", game::WindowState::Maximised, workArea.Width(), workArea.Height(), 2);
            const auto& buttons = m_config->gameButtons;
            if (std::any_of(buttons.begin(), buttons.end(),
                            [](const config::GameButtonEntry& b) { return b.type == kSoundType; })) {
                // Without a sound button this picture would be the same as game.png.
                DrawGame("game-muted.png", game::WindowState::Maximised, workArea.Width(), workArea.Height(), 0, true);
            }
        }
        // Means that the package could be loaded, not that it is free of findings or that every
        // picture was drawn.
        m_result.ok = true;
        return std::move(m_result);
    }

private:
    bool Fail(std::string error) {
        m_result.error = std::move(error);
        return false;
    }

    void Report(Severity severity, const std::string& entry, int line, std::string message) {
        Finding finding{severity, entry, line, std::move(message)};
        // The formatted text is the key for duplicates. The maximised window is drawn two or three
        // times and finds the same problems each time, yet each is listed once. The key must be
        // made before the finding is moved.
        if (m_reported.insert(FormatFinding(finding)).second) m_result.findings.push_back(std::move(finding));
    }

    int SectionLine(const std::string& name) const {
        for (const IniBlock& block : m_index.blocks) {
            // The first usable block of that name wins. 0 stands for no known line.
            if (!block.lost && block.line != 0 && SameName(block.name, name)) return block.line;
        }
        return 0;
    }

    int KeyLine(const std::string& section, const std::string& key) const {
        int line = 0;
        for (const IniBlock& block : m_index.blocks) {
            if (block.lost || !SameName(block.name, section)) continue;
            for (const IniKey& k : block.keys) {
                // No early exit: a later key of the same name replaces the earlier line, so the
                // last one is reported.
                if (SameName(k.name, key)) line = k.line;
            }
        }
        // A key that is not written in the file falls back to its section's line, and to 0 when
        // the section is missing too.
        return line != 0 ? line : SectionLine(section);
    }

    bool Load() {
        // The steps build on each other: archive, settings text, line index, parsed settings. A
        // failure in one of them ends the preview, while a missing picture further down does not.
        if (m_size == 0 || !m_archive.Open(m_data, m_size)) return Fail("not a zip archive the client can open (run cgpack check)");
        std::vector<std::uint8_t> text;
        if (m_archive.ReadEntry(kDocument, text) != config::EntryStatus::Ok ||
            !m_document.Load(reinterpret_cast<const char*>(text.data()), text.size())) {
            return Fail("no readable config/cg.txt (run cgpack check)");
        }
        // Made from the same bytes as the document, so that warnings can name the line a section
        // or key stands on.
        m_index = ScanIni(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        if (!config::ParseSettings(m_document, *m_config)) {
            return Fail("linkCount is below 1: the client does not start (run cgpack check)");
        }
        // Failure is only remembered here: without the style no game window is drawn, without the
        // logo the window is drawn bare of it.
        m_hasStyle = ReadPicture(kStyle, m_style);
        m_hasLogo = ReadPicture(kLogo, m_logo);
        // The plain picture has to be decoded first, since its size decides whether the double one
        // is accepted.
        if (m_hasStyle) ReadDouble(kStyle, m_style, m_style2);
        if (m_hasLogo) ReadDouble(kLogo, m_logo, m_logo2);
        return true;
    }

    // The picture for twice the size, where the scale draws it and it is
    // exactly twice its picture (check reports those that are not).
    bool ReadDouble(const std::string& name, const Raster& one, Raster& twice) {
        // On each way out with false, `twice` is empty. Callers ignore the result and pass `twice`
        // on, and Scaled then falls back to the plain picture.
        twice = Raster();
        if (!m_scale.PrefersDoublePictures()) return false;
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (m_archive.ReadEntry(skin::DoublePictureName(name), bytes) != config::EntryStatus::Ok ||
            !DecodePng(bytes.data(), bytes.size(), twice, error) ||
            !skin::IsDoubleOf(twice.Width(), twice.Height(), one.Width(), one.Height())) {
            // Decoding may have succeeded and only the size be wrong, so the pixels have to be
            // dropped again.
            twice = Raster();
            return false;
        }
        return true;
    }

    // The part `units` of a picture at width x height, as the client scales it.
    Raster Scaled(const Raster& one, const Raster& twice, const Area& area, int width, int height,
                  skin::PictureUse use) const {
        // `area` is given in the plain picture's pixels whichever picture is cut. For the double
        // one each edge is doubled, so (10,20)-(34,44) is cut at (20,40)-(68,88); both cuts are
        // then scaled to the same width x height.
        const game::Rect units = ToRect(area);
        const skin::Picture part =
            twice.Empty()
                ? skin::CutPicture(ToPicture(one), {units.left, units.top, units.right, units.bottom})
                : skin::CutPicture(ToPicture(twice), {2 * units.left, 2 * units.top, 2 * units.right, 2 * units.bottom});
        return ToRaster(skin::ScalePicture(part, width, height, use));
    }

    // Copies `units` of a picture onto `target` as the client draws it: at
    // 100 % the picture itself; otherwise first scaled to width x height.
    void CopyScaled(Raster& canvas, const Raster& one, const Raster& twice, const Area& units, const Area& target,
                    long long width, long long height, bool keyBlack = false) const {
        // width and height are not used on this path; the part goes to the target straight from
        // the plain picture.
        if (m_scale.IsIdentity()) {
            canvas.Copy(one, units, target, keyBlack);
            return;
        }
        // Settings far beyond any screen make pictures no preview could hold.
        if (!PictureSizeAllowed(width, height)) return;
        // Colour keying has to be known while scaling as well as while copying, so keyBlack also
        // chooses the way the part is scaled.
        const Raster part = Scaled(one, twice, units, static_cast<int>(width), static_cast<int>(height),
                                   keyBlack ? skin::PictureUse::ColourKeyed : skin::PictureUse::Opaque);
        canvas.Copy(part, Sized(0, 0, part.Width(), part.Height()), target, keyBlack);
    }

    // A place of the package's units at the preview's scale, each edge on its own.
    Area ScaledArea(const Area& units) const {
        // Returned untouched at 100 %, so that coordinates beyond 32 bits are not cut there.
        if (m_scale.IsIdentity()) return units;
        return FromBox(m_scale.Edges({util::Saturate(units.left), util::Saturate(units.top), util::Saturate(units.right),
                                      util::Saturate(units.bottom)}));
    }

    // A picture missing or not a PNG is not drawn; check's findings name it.
    bool ReadPicture(const std::string& name, Raster& picture) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        return m_archive.ReadEntry(name, bytes) == config::EntryStatus::Ok &&
               DecodePng(bytes.data(), bytes.size(), picture, error);
    }

    // ------------------------------------------------------------ launcher

    void DrawLauncher() {
        Raster background;
        // Without main1.png there is no canvas to measure against, so the link checks below are
        // left out as well.
        if (!ReadPicture(kMain, background)) return;
        if (!m_scale.IsIdentity()) {
            const int width = m_scale.Px(background.Width()), height = m_scale.Px(background.Height());
            if (!PictureSizeAllowed(width, height)) {
                Report(Severity::Warning, kMain, 0,
                       "the launcher would be " + Size(width, height) +
                           " pixels at this scale, larger than the preview draws: launcher.png is not drawn");
                return;
            }
            Raster twice;
            // Must run while `background` still has its original size, because the next statement
            // replaces it with the scaled picture.
            ReadDouble(kMain, background, twice);
            background = Scaled(background, twice, Sized(0, 0, background.Width(), background.Height()),
                                m_scale.Px(background.Width()), m_scale.Px(background.Height()),
                                skin::PictureUse::Translucent);
        }
        // As large as the scaled background, so whatever lies outside this canvas lies outside the
        // launcher. The checkerboard shows through where the background is transparent.
        Raster canvas(background.Width(), background.Height(), kBlack);
        canvas.Checkerboard(8);
        canvas.Over(background, 0, 0);

        struct Placed {
            std::string section;
            Area box;
            bool page;
        };
        // Holds only links that were really placed, with boxes in canvas pixels. The checks after
        // the loop run on this list.
        std::vector<Placed> placed;
        const auto& links = m_config->links;
        for (std::size_t i = 0; i < links.size(); ++i) {
            const config::LinkEntry& link = links[i];
            // Sections and picture names count from 1: links[0] is [link1].
            const int number = static_cast<int>(i) + 1;
            const std::string section = "link" + std::to_string(number);
            switch (launcher::KindOfLink(link.type)) {
                case launcher::LinkKind::Nothing:
                    break;
                case launcher::LinkKind::Page: {
                    const Area box = FromBox(m_scale.Edges(launcher::LinkPageBox(link.x, link.y, link.width, link.height)));
                    canvas.Outline(box, kPageColour, 2, true);
                    placed.push_back({section, box, true});
                    break;
                }
                case launcher::LinkKind::Button: {
                    const std::string name = launcher::LinkPictureName(number, 'n');
                    Raster picture;
                    if (!ReadPicture(name, picture)) {
                        // A button without a readable picture has no size of its own, so a hatched
                        // 24 x 24 square marks its place. It is not added to `placed` and causes
                        // no position or overlap warnings.
                        const Area box = ScaledArea(Sized(link.x, link.y, 24, 24));
                        canvas.Hatch(box, kProblemColour);
                        canvas.Outline(box, kProblemColour, 2);
                        break;
                    }
                    const Area box =
                        FromBox(m_scale.Edges(launcher::LinkButtonBox(link.x, link.y, picture.Width(), picture.Height())));
                    Raster twice;
                    ReadDouble(name, picture, twice);
                    // The page dialog's black is its transparency key: the frame shows through.
                    CopyScaled(canvas, picture, twice, Sized(0, 0, picture.Width(), picture.Height()), box,
                               box.Width(), box.Height(), true);
                    placed.push_back({section, box, false});
                    break;
                }
            }
        }
        // Runs after all links are painted; otherwise a later link could cover an earlier outline.
        for (const Placed& p : placed) {
            if (Inside(p.box, canvas.Width(), canvas.Height())) continue;
            canvas.Outline(p.box, kProblemColour, 2);
            Report(Severity::Warning, kDocument, SectionLine(p.section),
                   std::string(p.page ? "the page" : "the button") + " of [" + p.section + "] at " + Describe(p.box) +
                       " reaches beyond " + kMain + " (" + Size(canvas.Width(), canvas.Height()) +
                       "): the launcher cuts it off");
        }
        for (std::size_t a = 0; a < placed.size(); ++a) {
            for (std::size_t b = a + 1; b < placed.size(); ++b) {
                // Each pair is looked at once. Two pages may overlap without a warning; a button
                // over a page or another button may not. The warning points to the section that
                // comes later in the list.
                if ((placed[a].page && placed[b].page) || !Overlap(placed[a].box, placed[b].box)) continue;
                canvas.Outline(placed[a].box, kProblemColour, 2);
                canvas.Outline(placed[b].box, kProblemColour, 2);
                Report(Severity::Warning, kDocument, SectionLine(placed[b].section),
                       std::string(placed[b].page ? "the page" : "the button") + " of [" + placed[b].section + "] " +
                           Describe(placed[b].box) + " overlaps the " + (placed[a].page ? "page" : "button") +
                           " of [" + placed[a].section + "] " + Describe(placed[a].box));
            }
        }
        // The canvas is moved away here, so nothing may draw on it afterwards.
        m_result.pictures.push_back({"launcher.png", std::move(canvas)});
    }

    // ------------------------------------------------------------ game window

    game::EdgeSizes Edges(std::optional<Area> (&pieces)[8]) {
        // Fills `pieces` with the source rectangles in style.png and returns their sizes, both
        // still unscaled. An entry left empty has size 0 in `edges`, and DrawFrame skips it.
        game::EdgeSizes edges{};
        const auto& pics = m_config->gamePics;
        for (int i = 0; i < 8; ++i) {
            // Picture numbers count from 1, so 5 means pics[4]. A list shorter than eight gives 0
            // for the rest, which the next test drops as no picture.
            const int number = i < static_cast<int>(m_config->edgeImages.size()) ? m_config->edgeImages[i] : 0;
            if (number < 1 || number > static_cast<int>(pics.size())) continue;
            const config::GamePicEntry& pic = pics[static_cast<std::size_t>(number - 1)];
            // A rectangle without pixels cuts no picture: the piece takes no room.
            if (pic.width <= 0 || pic.height <= 0) continue;
            pieces[i] = Sized(pic.x, pic.y, pic.width, pic.height);
            edges.w[i] = pic.width;
            edges.h[i] = pic.height;
        }
        return edges;
    }

    // Lists the buttons in settings order with their places for one window state and width. Hidden
    // ones stay in the list so that DrawButton can show where they are.
    std::vector<GameButton> Buttons(game::WindowState state, int windowWidth, const game::EdgeSizes& edges,
                                    bool soundOff) {
        const bool maximised = state == game::WindowState::Maximised;
        std::vector<GameButton> buttons;
        bool hidFirstOfType = false;
        const auto& pics = m_config->gamePics;
        const auto& entries = m_config->gameButtons;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const config::GameButtonEntry& entry = entries[k];
            // No button is made for a picture number out of range, even if its muteImage is valid.
            // The index stored below is still k, so [gamebutton3] keeps its name when the second
            // is left out.
            if (entry.image < 1 || entry.image > static_cast<int>(pics.size())) continue;
            // The sound button shows its muteImage while the sound is off, when that names a picture.
            const bool muted = soundOff && entry.type == kSoundType && entry.muteImage >= 1 &&
                               entry.muteImage <= static_cast<int>(pics.size());
            const int number = muted ? entry.muteImage : entry.image;
            const config::GamePicEntry& pic = pics[static_cast<std::size_t>(number - 1)];
            // The size on screen comes from the button's own entry, the cut in style.png from its
            // picture entry; the two need not agree.
            const game::ScaledBox box = game::ScaledButton(m_scale, entry.x, entry.y, entry.width, entry.height);
            const game::Point at = game::ButtonPosition(box.x, box.y, entry.type, windowWidth, maximised, edges);
            bool shown = entry.type != game::kLeftAnchoredType && entry.type != kGmButtonType;
            // Maximising hides the first maximise button, restoring the first restore button.
            const int hiddenType = maximised ? kMaximiseType : kRestoreType;
            // Only the first button of the type is hidden. A second maximise button in a maximised
            // window stays visible.
            if (entry.type == hiddenType && !hidFirstOfType) {
                hidFirstOfType = true;
                shown = false;
            }
            buttons.push_back({static_cast<int>(k), &entry, number, ToRect(Sized(pic.x, pic.y, pic.width, pic.height)),
                               pic.interval, at, Sized(at.x, at.y, box.width, box.height), shown});
        }
        return buttons;
    }

    // Measured against the work area whatever window is being drawn, so the maximised and the
    // restored picture use the same anchor.
    int AnchorX() const {
        // The user name hangs left of the last-made left-anchored button.
        const game::Rect workArea{0, 0, m_options.workAreaWidth, m_options.workAreaHeight};
        const auto& pics = m_config->gamePics;
        // Stays 0 when there is no left-anchored button with a valid picture; with several, the
        // last in the list wins.
        int anchor = 0;
        for (const config::GameButtonEntry& entry : m_config->gameButtons) {
            if (entry.image < 1 || entry.image > static_cast<int>(pics.size())) continue;
            if (entry.type == game::kLeftAnchoredType) {
                const game::ScaledBox box = game::ScaledButton(m_scale, entry.x, entry.y, entry.width, entry.height);
                anchor = game::InitialButtonPosition(box.x, box.y, entry.type, workArea).x;
            }
        }
        return anchor;
    }

    // Needs `edges` at the preview's scale but `pieces` in style.png's own pixels, as DrawGame
    // prepares them.
    void DrawFrame(Raster& canvas, game::WindowState state, const game::EdgeSizes& edges,
                   const std::optional<Area> (&pieces)[8]) {
        for (const game::FramePiece& piece :
             game::FramePieces(canvas.Width(), canvas.Height(), state, edges)) {
            const std::optional<Area>& source = pieces[piece.piece];
            if (!source) continue;  // no room taken; check reports the number
            // The part is scaled to the size of its source, not to that of the target, which
            // depends on the window.
            CopyScaled(canvas, m_style, m_style2, *source, piece.target, m_scale.Px(util::Saturate(source->Width())),
                       m_scale.Px(util::Saturate(source->Height())));
            // The piece has been drawn already; the outline only marks that its rectangle leaves
            // style.png.
            if (Inside(*source, m_style.Width(), m_style.Height())) continue;
            canvas.Outline(piece.target, kProblemColour, 2);  // check lists the rectangle
        }
    }

    void DrawTitle(Raster& canvas) {
        const auto& g = m_config->global;
        const game::Rect title = game::ScaledRect(m_scale, game::TitleRect(g.titlex, g.titley, g.titleWidth, g.titleHeight));
        const Rgba colour = FromColorRef(g.titleColor);
        // The band is filled before the text, which would otherwise be painted over.
        canvas.Fill(title, FromColorRef(g.titleBandColor));
        const std::string text = util::Utf16ToUtf8(g.title) + m_options.serverName;
        m_text.Draw(canvas, text, title, Align::Left, false, colour, true);
        const int width = m_text.Measure(text, true);
        // The client's font is 12 pixels high; this one's lines are a little taller.
        const int height = m_scale.Px(kTextPixels);
        // An empty title is let pass, even if the server name alone is too wide. For a text 140
        // pixels wide in a rectangle of 120, the solid outline is 120 wide and the dashed one 140.
        if (!g.title.empty() && (width > title.Width() || height > title.Height())) {
            // The rectangle, and dashed, the room the text wants (seen even when the rectangle is empty).
            canvas.Outline(title, kProblemColour, 1);
            canvas.Outline(game::TitleRect(title.left, title.top, std::max(width, title.Width()),
                                           std::max(height, title.Height())),
                           kProblemColour, 1, true);
            Report(Severity::Warning, kDocument, KeyLine("global", "titleWidth"),
                   "the title with a server name (\"" + text + "\", about " + Size(width, height) +
                       " pixels) does not fit its rectangle titleWidth x titleHeight = " +
                       Size(g.titleWidth, g.titleHeight) + ": the client cuts it");
        }
        // The name's place depends on both the anchor button and the title rectangle already
        // scaled above, so it is worked out last.
        const Area name = game::ScaledUserNameRect(m_scale, AnchorX(), title);
        m_text.Draw(canvas, m_options.userName, name, Align::Right, false, colour, true);
    }

    void DrawButton(Raster& canvas, const GameButton& button, int state) {
        const std::string section = "gamebutton" + std::to_string(button.index + 1);
        // Such a button shows no picture or caption, only its place.
        if (!button.shown) {
            canvas.Outline(button.at, kHiddenColour, 1, true);
            return;
        }
        const game::Rect picture = game::ButtonStatePicture(button.picture, button.interval, state);
        CopyScaled(canvas, m_style, m_style2, picture, button.at, button.at.Width(), button.at.Height());
        // Leaves two units free on each side: a button 80 pixels wide has 76 for its caption at
        // 100 %.
        const Area caption{button.at.left + m_scale.Px(2), button.at.top, button.at.right - m_scale.Px(2),
                           button.at.bottom};
        m_text.Draw(canvas, util::Utf16ToUtf8(button.entry->title), caption, Align::Centre, true,
                    FromColorRef(button.entry->color), false);
        // Only the first visible button of this type gets a box in each picture. It is painted
        // after the button's picture, which would cover it.
        if (button.entry->type == kCheckBoxType && !m_checkBoxDrawn) {
            m_checkBoxDrawn = true;
            const Area box = game::ScaledCheckBoxRect(m_scale, button.corner);
            canvas.Fill(box, Rgba{0xff, 0xff, 0xff, 0xff});
            canvas.Outline(box, Rgba{0x70, 0x70, 0x70, 0xff});
        }
        // Looks at states 0 to 2, not only the one being drawn, so game.png also shows when just
        // the hover picture lies outside style.png. One outline is enough, hence the break.
        for (int s = 0; s < 3; ++s) {
            const game::Rect cut = game::ButtonStatePicture(button.picture, button.interval, s);
            if (Inside(cut, m_style.Width(), m_style.Height())) continue;
            canvas.Outline(button.at, kProblemColour, 2);  // check lists the rectangle
            break;
        }
    }

    void DrawGame(const std::string& file, game::WindowState state, int width, int height, int buttonState,
                  bool soundOff = false) {
        const bool maximised = state == game::WindowState::Maximised;
        const std::string window = maximised ? "maximised window" : "restored window";
        // Tested before the canvas is made, because the size comes from the work area and the
        // settings and may be huge.
        if (!PictureSizeAllowed(width, height)) {
            Report(Severity::Warning, kDocument, KeyLine("global", "minGameWidth"),
                   "the " + window + " would be " + Size(width, height) + " pixels, larger than the preview draws (" +
                       std::to_string(kMaxPictureSide) + " pixels a side, " +
                       std::to_string(kMaxPicturePixels / 1000000) + " million in all): " + file + " is not drawn");
            return;
        }
        Raster canvas(width, height, kBlack);
        std::optional<Area> pieces[8];
        // Edges fills `pieces` as well as returning the sizes, so this must come before DrawFrame.
        // Only the sizes are scaled.
        const game::EdgeSizes edges = game::ScaledEdges(m_scale, Edges(pieces));

        // Painted from back to front: frame, title, page, logo, buttons. A later step covers an
        // earlier one where they meet.
        DrawFrame(canvas, state, edges, pieces);
        DrawTitle(canvas);
        // The page's area, as the browser control covers it.
        const Area browser = game::BrowserRect(width, height, maximised, edges);
        canvas.Fill(browser, kBrowserColour);
        m_text.Draw(canvas, "game page " + Size(browser.Width(), browser.Height()), browser, Align::Centre, true,
                    Rgba{0x70, 0x80, 0x90, 0xff}, false);
        if (m_hasLogo) {
            const auto& g = m_config->global;
            // The area is needed at 100 % too, for the test below whether the logo can be seen at
            // all.
            const Area logo = ScaledArea(Sized(g.logx, g.logy, m_logo.Width(), m_logo.Height()));
            if (m_scale.IsIdentity()) {
                canvas.Over(m_logo, g.logx, g.logy);
            } else if (PictureSizeAllowed(logo.Width(), logo.Height())) {
                canvas.Over(Scaled(m_logo, m_logo2, Sized(0, 0, m_logo.Width(), m_logo.Height()),
                                   static_cast<int>(logo.Width()), static_cast<int>(logo.Height()),
                                   skin::PictureUse::Translucent),
                            logo.left, logo.top);
            }
            if (OffPicture(logo, canvas)) {
                Report(Severity::Warning, kDocument, KeyLine("global", "logx"),
                       "the logo at " + Describe(logo) + " lies outside the " + window + " (" +
                           Size(width, height) + "): the player never sees it");
            }
        }
        const std::vector<GameButton> buttons = Buttons(state, width, edges, soundOff);
        // Reset for each picture; without this, only the first game picture would show the check
        // box.
        m_checkBoxDrawn = false;
        // All buttons are painted before the checks, so that no button covers an outline.
        for (const GameButton& button : buttons) DrawButton(canvas, button, buttonState);

        // Names the window state in the overlap messages, so the same overlap is listed once for
        // the maximised and once for the restored window.
        const std::string where = "in the " + window;
        for (std::size_t a = 0; a < buttons.size(); ++a) {
            if (!buttons[a].shown) continue;
            const std::string sectionA = "gamebutton" + std::to_string(buttons[a].index + 1);
            // A button partly in the window passes this test. One wholly outside gets this single
            // warning and is not compared with the page or with later buttons.
            if (OffPicture(buttons[a].at, canvas)) {
                Report(Severity::Warning, kDocument, SectionLine(sectionA),
                       "[" + sectionA + "] at " + Describe(buttons[a].at) + " lies outside the " + window + " (" +
                           Size(width, height) + "): the player never sees it");
                continue;
            }
            if (Overlap(buttons[a].at, browser)) {
                canvas.Outline(buttons[a].at, kProblemColour, 2);
                Report(Severity::Warning, kDocument, SectionLine(sectionA),
                       "[" + sectionA + "] at " + Describe(buttons[a].at) + " overlaps the game page " +
                           Describe(browser) + " " + where);
            }
            // Starts after a, so each pair is compared once and the warning points to the later
            // section.
            for (std::size_t b = a + 1; b < buttons.size(); ++b) {
                if (!buttons[b].shown || !Overlap(buttons[a].at, buttons[b].at)) continue;
                const std::string sectionB = "gamebutton" + std::to_string(buttons[b].index + 1);
                canvas.Outline(buttons[a].at, kProblemColour, 2);
                canvas.Outline(buttons[b].at, kProblemColour, 2);
                Report(Severity::Warning, kDocument, SectionLine(sectionB),
                       "[" + sectionB + "] at " + Describe(buttons[b].at) + " overlaps [" + sectionA + "] at " +
                           Describe(buttons[a].at) + " " + where);
            }
        }
        m_result.pictures.push_back({file, std::move(canvas)});
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    const PreviewOptions& m_options;
    TextPainter& m_text;
    Preview m_result;
    // Formatted texts of the findings already listed; Report uses them to drop repeats.
    std::set<std::string> m_reported;
    config::PackageArchive m_archive;
    config::SettingsDocument m_document;
    // Serves only to find line numbers; the values that are drawn come from m_config.
    IniIndex m_index;
    std::unique_ptr<config::LauncherConfig> m_config;
    // Kept at their original size; each drawing step cuts and scales what it needs.
    Raster m_style, m_logo;
    // Their pictures for twice the size, where the scale uses them; else empty.
    Raster m_style2, m_logo2;
    bool m_hasStyle = false, m_hasLogo = false;
    // Belongs to the picture being painted: DrawGame clears it, DrawButton sets it.
    bool m_checkBoxDrawn = false;
    skin::DisplayScale m_scale;
};

}  // namespace

Preview MakePreview(const std::uint8_t* data, std::size_t size, const PreviewOptions& options, TextPainter& text) {
    // The Painter lives only for this expression, so the references and the pointer it holds need
    // to last no longer than the call.
    return Painter(data, size, options, text).Run();
}

}  // namespace cgpack
