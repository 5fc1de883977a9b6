#pragma once
// A caption-less dialog whose whole look is one picture with per-pixel
// alpha, centred on the work area, dragged by any visible pixel and held on
// the work area, carrying a colour-keyed companion dialog with the controls.
#include <windows.h>

#include <functional>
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
    // What the window that uses the frame gives it, asked for when needed.
    struct Parts {
        // Makes the companion, not yet created, with `frame` as its parent;
        // without it, or making none, the frame has no companion.
        std::function<std::unique_ptr<CStandardDialog>(framework::Window& frame)> companion;
        // Loads the picture for twice the size, drawn instead of the
        // background enlarged where the scale prefers it; false for none.
        std::function<bool(framework::CImage& picture)> doublePicture;
    };

    // Takes ownership of the picture; its size is the window's size.
    CTranslucentDialog(UINT templateId, Gdiplus::Image* background, framework::Window* parent, Parts parts) noexcept;
    ~CTranslucentDialog() override;

    void RenderLayered() noexcept;
    void RequestRender(framework::Window* control) override;

    CStandardDialog* Companion() const noexcept { return m_pCompanion.get(); }
    const skin::DisplayScale& Scale() const noexcept { return m_scale; }

protected:
    // Called once, just before the first picture is shown.
    virtual void OnBeforeFirstRender() {}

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

    Parts m_parts;
    BLENDFUNCTION m_blend{};
    std::unique_ptr<Gdiplus::Image> m_pBackground;
    std::unique_ptr<CStandardDialog> m_pCompanion;
    skin::DisplayScale m_scale;
    skin::Picture m_scaledPicture;
};
