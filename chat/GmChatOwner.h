#pragma once
// What the GM chat window needs of the window that owns it (the game
// window), given by that window: the configuration, the chat page's
// window.external, the owner's scale and GM button, and the one call back
// into the owner that the chat page's calls lead to.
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
    // The scale the owner, and so its GM button, is drawn at, as it changes.
    const skin::DisplayScale* scale = nullptr;
    // The owner's GM button; null without one.
    CxSkinButton* gmButton = nullptr;
    // The GM button's width changed: the owner lays its buttons out again.
    std::function<void()> relayout;
};
