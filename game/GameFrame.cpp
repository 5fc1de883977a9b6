#include "game/GameFrame.h"

#include "framework/Dpi.h"
#include "framework/Text.h"
#include "framework/TextFont.h"
#include "game/GameRules.h"
#include "game/ScaledLayout.h"
#include "game/WindowRects.h"

namespace game {

namespace {

constexpr UINT kNoticeMs = 4000;

}  // namespace

void GameFrame::CutPieces(const skin::ScaledPictures& style, const skin::DisplayScale& scale) {
    const auto& pics = m_config.GamePics();
    const auto& edges = m_config.EdgeImages();
    m_edges = {};
    for (int i = 0; i < 8; ++i) {
        m_pieces[i].Reset();
        const int number = i < static_cast<int>(edges.size()) ? edges[i] : 0;
        // A piece whose number names no picture stays empty and takes no room.
        if (number < 1 || number > static_cast<int>(pics.size())) continue;
        const config::GamePicEntry& pic = pics[number - 1];
        m_pieces[i].Reset(style.Cut(scale, {pic.x, pic.y, pic.x + pic.width, pic.y + pic.height},
                                    scale.Px(pic.width), scale.Px(pic.height), skin::PictureUse::Opaque));
        if (!m_pieces[i]) continue;
        BITMAP info{};
        ::GetObjectW(m_pieces[i].Get(), sizeof info, &info);
        m_edges.w[i] = info.bmWidth;
        m_edges.h[i] = info.bmHeight;
    }
}

void GameFrame::PlaceBand(const skin::DisplayScale& scale) noexcept {
    const auto& g = m_config.Global();
    m_bandRect = ToRect(ScaledRect(scale, TitleRect(g.titlex, g.titley, g.titleWidth, g.titleHeight)));
    m_textColour = static_cast<COLORREF>(g.titleColor);
}

void GameFrame::MakeFont(const skin::DisplayScale& scale) {
    LOGFONTW font = framework::PackageGuiFont(m_config.Global().codepage);
    font.lfWeight = FW_BOLD;
    font.lfHeight = scale.FontHeight(font.lfHeight, framework::SystemDpi());
    m_font.Reset(::CreateFontIndirectW(&font));
}

void GameFrame::PaintPieces(HDC dc, const RECT& client, WindowState state) const {
    framework::UniqueMemoryDc pieces(::CreateCompatibleDC(dc));
    for (const FramePiece& piece : FramePieces(client.right, client.bottom, state, m_edges)) {
        const HBITMAP bitmap = m_pieces[piece.piece].Get();
        if (bitmap == nullptr) continue;
        framework::SelectScope select(pieces.Get(), bitmap);
        ::StretchBlt(dc, piece.target.left, piece.target.top, piece.target.Width(), piece.target.Height(),
                     pieces.Get(), 0, 0, m_edges.w[piece.piece], m_edges.h[piece.piece], SRCCOPY);
    }
}

void GameFrame::PaintUserName(HDC dc, const skin::DisplayScale& scale, int anchorX) const {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_textColour);
    framework::SelectScope font(dc, m_font.Get());
    RECT name = ToRect(ScaledUserNameRect(scale, anchorX, ToBox(m_bandRect)));
    const std::wstring userName = framework::Wide(m_userName);
    ::DrawTextW(dc, userName.c_str(), static_cast<int>(userName.size()), &name, DT_RIGHT | DT_VCENTER);
}

void GameFrame::DrawBand() const {
    if (m_bandHidden || m_window == nullptr) return;
    framework::WindowDc dc(m_window);
    ::SetBkMode(dc.Get(), TRANSPARENT);
    ::SetTextColor(dc.Get(), m_textColour);
    framework::UniqueBrush band(::CreateSolidBrush(static_cast<COLORREF>(m_config.Global().titleBandColor)));
    ::FillRect(dc.Get(), &m_bandRect, band.Get());
    framework::SelectScope font(dc.Get(), m_font.Get());
    RECT rect = m_bandRect;
    if (!m_notice.empty()) {
        // The end of a path, the file's name, is what is kept when it does not fit.
        ::DrawTextW(dc.Get(), m_notice.c_str(), -1, &rect, DT_VCENTER | DT_PATH_ELLIPSIS);
        return;
    }
    const std::wstring title = framework::Wide(m_title);
    ::DrawTextW(dc.Get(), title.c_str(), static_cast<int>(title.size()), &rect, DT_VCENTER);
}

void GameFrame::InvalidateBand(const skin::DisplayScale& scale, int anchorX) const noexcept {
    if (m_bandHidden) return;
    const RECT name = ToRect(ScaledUserNameRect(scale, anchorX, ToBox(m_bandRect)));
    RECT band{};
    ::UnionRect(&band, &m_bandRect, &name);
    ::InvalidateRect(m_window, &band, TRUE);
}

LRESULT GameFrame::HitTest(LPARAM lParam, const Rect& window, WindowState state) const noexcept {
    const Point p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return game::HitTest(p, window, state, m_edges);
}

LRESULT GameFrame::SetCursorFor(LPARAM lParam) noexcept {
    static const LPCWSTR kCursors[] = {IDC_ARROW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW};
    const CursorShape shape = CursorForHitCode(static_cast<short>(LOWORD(lParam)));
    ::SetCursor(::LoadCursorW(nullptr, kCursors[static_cast<int>(shape)]));
    return TRUE;
}

void GameFrame::SetPageTitle(const std::u16string& text) {
    m_pageTitleSet = true;
    m_title = TitleWithPageText(m_config.Global().title, text);
}

void GameFrame::TakeLateServerName(const std::u16string& titleWithServerName) {
    if (!m_pageTitleSet) m_title = TitleWithLateServerName(m_title, m_config.Global().title, titleWithServerName);
}

void GameFrame::TakeServerIndex(const std::u16string& url) {
    const auto index = ServerIndex(url, m_config.Global().serverindexheader);
    if (!index) return;
    m_title = TitleWithServerIndex(m_title, *index);
    DrawBand();
}

void GameFrame::ShowNotice(std::wstring text) {
    m_notice = std::move(text);
    ::SetTimer(m_window, kNoticeTimer, kNoticeMs, nullptr);
    DrawBand();
}

void GameFrame::EndNotice() {
    ::KillTimer(m_window, kNoticeTimer);
    m_notice.clear();
    DrawBand();
}

}  // namespace game
