#pragma once
// A dialog built from one of our dialog template resources, run modally by
// DoModal's own message loop or created modeless as a companion.
#include "framework/Window.h"

namespace framework {

class Dialog : public Window {
public:
    Dialog(UINT templateId, Window* parent) noexcept : m_templateId(templateId), m_parent(parent) {}

    // Creates the dialog, disables its owner, runs the modal loop until
    // EndDialog and answers EndDialog's result (-1 when it could not be created).
    INT_PTR DoModal();
    // Creates the dialog modeless with the parent given at construction.
    bool CreateModeless() noexcept;
    // Ends a modal dialog's loop with `result`; destroys a modeless one.
    void EndDialog(INT_PTR result) noexcept;

    Window* GetParentWindow() const noexcept { return m_parent; }
    UINT TemplateId() const noexcept { return m_templateId; }
    bool IsModal() const noexcept { return m_modal; }

    // Dialog keyboard handling (Tab, Enter, Escape) for this dialog's controls.
    bool PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Commands of the dialog's controls and of Enter and Escape; true when handled.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

private:
    bool CreateFromTemplate(HWND owner) noexcept;
    void RunModalLoop() noexcept;

    UINT m_templateId;
    Window* m_parent;
    bool m_modal = false;
    bool m_endRequested = false;
    INT_PTR m_result = -1;
};

}  // namespace framework
