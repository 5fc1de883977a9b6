#pragma once
// A button drawn entirely from pictures (resting, pressed or checked, mouse
// over), with an optional caption over them, a hover tip and a link target
// opened when it is clicked. Created with BS_AUTOCHECKBOX it is a toggle
// button that stays pressed while checked. Its owner gets its clicks as the
// usual WM_COMMAND/BN_CLICKED; the owner must be a framework window, which
// hands the button its drawing and its click first.
#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/Controls.h"
#include "framework/Gdi.h"

class CxSkinButton : public framework::CButton {
public:
    enum class Kind { Push, Toggle };

    CxSkinButton() noexcept;
    ~CxSkinButton() override;

    // Takes ownership of the three pictures (each may be null) and drops the
    // ones held so far; drawMode 0 copies a picture, 1 stretches it over the
    // button. Does not redraw.
    void SetStateImages(HBITMAP normal, HBITMAP pressed, HBITMAP hover, std::int16_t drawMode) noexcept;
    // Stored with every ";" turned into "&": settings files separate query
    // parameters with ";".
    void SetLinkTarget(std::u16string_view target);
    // Gives the button a tip. Its window is made when the mouse first comes
    // over the button, not before: most tips are never seen, and each is a
    // top-level window of its own. Later calls change the text.
    void SetHoverTip(std::u16string_view text);
    // Answers the previous colour. Does not redraw.
    COLORREF SetCaptionColour(COLORREF colour) noexcept;
    // The code page of the package the caption comes from: the caption is
    // drawn in that language's font (framework/TextFont.h). 0, the default:
    // the system's. Does not redraw.
    void SetCaptionCodePage(unsigned codePage) noexcept { m_captionCodePage = codePage; }
    void SetTag(std::uint8_t tag) noexcept { m_tag = tag; }
    std::uint8_t GetTag() const noexcept { return m_tag; }
    void SetEntryIndex(std::int32_t index) noexcept { m_entryIndex = index; }
    // The DPI the owner lays the button out at, for its caption; until it
    // is given, the button's own window's.
    void SetDisplayDpi(int dpi) noexcept { m_dpi = dpi; }
    std::int32_t GetEntryIndex() const noexcept { return m_entryIndex; }

    const std::u16string& GetLinkTarget() const noexcept { return m_linkTarget; }
    Kind GetKind() const noexcept { return m_kind; }
    bool IsChecked() const noexcept { return m_checked; }
    bool IsHovering() const noexcept { return m_hovering; }
    bool IsPressed() const noexcept { return m_pressed; }
    // Null until the first hover after SetHoverTip.
    HWND TipWindow() const noexcept { return m_tip.Hwnd(); }

protected:
    void PreSubclassWindow() override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;
    void OnClicked() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseLeave();
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKillFocus();
    LRESULT OnDestroy();
    LRESULT OnSetCheck(WPARAM wParam);

    void MakeTip();
    void RelayToTip(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    bool IsOverThisButton(LPARAM clientPoint) const noexcept;
    bool TrackLeave(bool cancel) noexcept;
    void Repaint() noexcept;
    void DrawPicture(HDC dc, HBITMAP picture, const RECT& rect) const noexcept;

    std::u16string m_linkTarget;
    bool m_checked = false;
    Kind m_kind = Kind::Push;
    bool m_hovering = false;
    bool m_pressed = false;
    framework::CToolTipCtrl m_tip;
    // The tip's text until its window is made, once, on the first hover.
    std::wstring m_tipText;
    enum class TipState { None, Wanted, Made, Failed } m_tipState = TipState::None;
    framework::UniqueBitmap m_imgNormal;
    framework::UniqueBitmap m_imgPressed;
    framework::UniqueBitmap m_imgHover;
    COLORREF m_captionColour;
    unsigned m_captionCodePage = 0;
    std::uint8_t m_tag = 0;
    std::int16_t m_drawMode = 1;
    // Set by the owner right after creation.
    std::int32_t m_entryIndex = -1;
    int m_dpi = 0;
};
