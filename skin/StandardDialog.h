#pragma once
// A dialog whose background is one key colour that the window system
// neither draws nor hits: laid over a translucent frame, only its controls
// show, and the frame beneath gets the mouse everywhere else.
#include <windows.h>

#include <string>

#include "framework/Dialog.h"
#include "framework/Gdi.h"
#include "skin/DisplayScale.h"

class CStandardDialog : public framework::Dialog {
public:
    CStandardDialog(UINT templateId, COLORREF keyColour, framework::Window* parent) noexcept;

    // Modeless with the parent given at construction, then shown.
    void CreateModelessAndShow() noexcept;

    // A text the maker hands over before creating the dialog; one that does
    // not fit the 255-byte slot is cut to 254 (util::FieldLength), between
    // characters.
    void SetHandoverText(std::u16string_view text);
    const std::u16string& GetHandoverText() const noexcept { return m_handoverText; }
    void SetOwnerFrame(framework::Window* frame) noexcept { m_pOwnerFrame = frame; }
    framework::Window* GetOwnerFrame() const noexcept { return m_pOwnerFrame; }
    COLORREF KeyColour() const noexcept { return m_keyColour; }
    // Lays the controls out again at `scale`; the frame it lies over gives
    // it its place and size. Nothing to do without controls.
    virtual void ApplyScale(const skin::DisplayScale&) {}

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    // Both close the parent first, then end this dialog.
    void OnOK() override;
    void OnCancel() override;

private:
    LRESULT OnCtlColorDialog() noexcept;
    void CloseParent() noexcept;

    COLORREF m_keyColour;
    framework::UniqueBrush m_keyBrush;
    framework::Window* m_pOwnerFrame = nullptr;
    std::u16string m_handoverText;
};
