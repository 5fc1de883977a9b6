#pragma once
// A caption-less dialog whose whole look is one picture with per-pixel
// alpha, centred on the work area, dragged by any visible pixel and held on
// the work area, carrying a colour-keyed companion dialog with the controls.
#include <windows.h>

#include <memory>

#include "framework/Dialog.h"
#include "framework/GdiPlus.h"
#include "framework/Image.h"
#include "skin/DisplayScale.h"
#include "skin/PictureScale.h"
#include "skin/StandardDialog.h"

class IRenderListener {
public:
    virtual ~IRenderListener() = default;
    // A control that draws into the layered picture asks for it to be composed again.
    virtual void RequestRender(framework::Window* control) = 0;
};

class CTranslucentDialog : public framework::Dialog, public IRenderListener {
public:
    // Takes ownership of the picture; its size is the window's size.
    CTranslucentDialog(UINT templateId, Gdiplus::Image* background, framework::Window* parent) noexcept;
    ~CTranslucentDialog() override;

    void RenderLayered() noexcept;
    void RequestRender(framework::Window* control) override;

    CStandardDialog* Companion() const noexcept { return m_pCompanion.get(); }
    const skin::DisplayScale& Scale() const noexcept { return m_scale; }

protected:
    // What a window built on the frame adds to it. The frame is whole
    // without them: no companion, nothing to do before the first picture,
    // no picture for twice the size.
    //
    // A new, not yet created companion whose parent is this dialog, or null.
    virtual CStandardDialog* CreateCompanion() { return nullptr; }
    // Called once, just before the first picture is shown.
    virtual void OnBeforeFirstRender() {}
    // The picture for twice the size, drawn instead of the background
    // enlarged where the scale prefers it.
    virtual bool LoadDoublePicture(framework::CImage&) { return false; }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

private:
    LRESULT OnCreate();
    LRESULT OnLeftButtonDown();
    LRESULT OnMoving(RECT* proposed);
    LRESULT OnMove(LPARAM position);
    LRESULT OnSetFocus();
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    // The background at m_scale (premultiplied), when that is not 100 %.
    void PrepareScaledPicture();
    SIZE PictureSize() const noexcept;

    BLENDFUNCTION m_blend{};
    std::unique_ptr<Gdiplus::Image> m_pBackground;
    std::unique_ptr<CStandardDialog> m_pCompanion;
    skin::DisplayScale m_scale;
    skin::Picture m_scaledPicture;
};
