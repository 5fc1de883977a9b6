#pragma once
// What the GM chat window needs of the window that owns it (the game
// window): the configuration, its geometry, the GM button and the few
// operations the chat page's calls and the close button lead to.
#include "config/ConfigStore.h"
#include "game/GameDialogCallback.h"
#include "skin/DisplayScale.h"

class CxSkinButton;

class IGmChatOwner {
public:
    virtual config::ConfigStore& Config() noexcept = 0;
    // Finds the game window for the chat page's script object.
    virtual GameDialogCallback::HostResolver HostResolver() const noexcept = 0;
    virtual int ChatPageWidth() const noexcept = 0;
    virtual int ChatPageHeight() const noexcept = 0;
    virtual int ChatBorder() const noexcept = 0;
    // The scale the owner, and so its GM button, is drawn at.
    virtual skin::DisplayScale Scale() const noexcept = 0;
    virtual CxSkinButton* FindButtonByType(int type) const noexcept = 0;
    virtual void RelayoutChildren() = 0;
    virtual void StartBlink() = 0;
    virtual void HideChatWindow() = 0;

protected:
    ~IGmChatOwner() = default;
};
