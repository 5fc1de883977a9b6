#pragma once
// The game window's frame, drawn by the window itself: the eight pieces cut
// from config/style.png around the page, the sizing edges and cursors they
// give the borderless window, and the title band with the title, the
// player's name and the notices that stand in for the title a while.
#include <windows.h>

#include <string>

#include "config/ConfigStore.h"
#include "framework/Gdi.h"
#include "game/GameLayout.h"
#include "skin/DisplayScale.h"
#include "skin/ScaledBitmap.h"

namespace game {

class GameFrame {
public:
    // The window's timer that ends a notice.
    static constexpr UINT_PTR kNoticeTimer = 1;

    explicit GameFrame(config::ConfigStore& config) noexcept : m_config(config) {}

    void Attach(HWND window) noexcept { m_window = window; }

    // Pieces, band and font at `scale`.
    void CutPieces(const skin::ScaledPictures& style, const skin::DisplayScale& scale);
    void PlaceBand(const skin::DisplayScale& scale) noexcept;
    // The GUI font is made for the system's DPI; the window may be on a
    // monitor of another.
    void MakeFont(const skin::DisplayScale& scale);

    // The pieces over the client area, and the player's name beside the
    // band, right-aligned before the button at `anchorX`.
    void PaintPieces(HDC dc, const RECT& client, WindowState state) const;
    void PaintUserName(HDC dc, const skin::DisplayScale& scale, int anchorX) const;
    // The band with the title, or the notice while one shows; nothing while
    // the window is full screen, which hides the band.
    void DrawBand() const;
    void HideBand(bool hidden) noexcept { m_bandHidden = hidden; }
    // The band and the player's name painted again at the next paint.
    void InvalidateBand(const skin::DisplayScale& scale, int anchorX) const noexcept;

    LRESULT HitTest(LPARAM lParam, const Rect& window, WindowState state) const noexcept;
    static LRESULT SetCursorFor(LPARAM lParam) noexcept;

    // A message box would take the game's focus: the band tells it instead,
    // for a few seconds, then shows the title again.
    void ShowNotice(std::wstring text);
    void EndNotice();

    // The title and the player's name, as the package, lookups and pages set them.
    void SetTitle(std::u16string text) { m_title = std::move(text); }
    void SetUserName(std::u16string name) { m_userName = std::move(name); }
    // The page's own title: a server name arriving later no longer shows in it.
    void SetPageTitle(const std::u16string& text);
    void TakeLateServerName(const std::u16string& titleWithServerName);
    // A server index in a page's address joins the title at once.
    void TakeServerIndex(const std::u16string& url);

    const EdgeSizes& Edges() const noexcept { return m_edges; }
    const std::u16string& Title() const noexcept { return m_title; }
    const std::u16string& UserName() const noexcept { return m_userName; }
    // Where the band is drawn, in client coordinates.
    const RECT& BandRect() const noexcept { return m_bandRect; }
    const std::wstring& Notice() const noexcept { return m_notice; }

private:
    config::ConfigStore& m_config;
    HWND m_window = nullptr;
    framework::UniqueBitmap m_pieces[8];
    EdgeSizes m_edges{};
    RECT m_bandRect{};
    bool m_bandHidden = false;
    COLORREF m_textColour = RGB(255, 255, 255);
    framework::UniqueFont m_font;
    std::u16string m_title;
    std::u16string m_userName;
    bool m_pageTitleSet = false;
    std::wstring m_notice;
};

}  // namespace game
