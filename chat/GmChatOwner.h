#pragma once
// What the GM chat window needs of the window that owns it (the game
// window), given by that window: the configuration, the chat page's
// window.external, the GM button, and the few things the chat page's calls
// and the close button lead to, as calls back into the owner.
#include <oaidl.h>

#include <functional>

#include "config/ConfigStore.h"
#include "skin/DisplayScale.h"

class CxSkinButton;

struct GmChatOwner {
    config::ConfigStore& config;
    // The chat page's window.external, which the owner keeps and answers.
    IDispatch* pageObject = nullptr;
    // The chat page and the border around it, in the package's units.
    int pageWidth = 434;
    int pageHeight = 383;
    int border = 4;
    // The scale the owner, and so its GM button, is drawn at.
    std::function<skin::DisplayScale()> scale;
    // The owner's GM button; null without one.
    std::function<CxSkinButton*()> gmButton;
    // The GM button's width changed: the owner lays its buttons out again.
    std::function<void()> relayout;
    // The chat window's own close button.
    std::function<void()> hide;
};
