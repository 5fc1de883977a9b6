#pragma once
// The IWebBrowser2 members the client reaches through automation, by
// dispatch id: on the hosted control and on the browser of each frame.
#include <windows.h>
#include <oaidl.h>

namespace web {

constexpr DISPID kNavigate = 104;
constexpr DISPID kDocument = 203;
constexpr DISPID kWidth = 208;
constexpr DISPID kHeight = 209;
constexpr DISPID kSilent = 551;

}  // namespace web
