#include <windows.h>

#include "framework/WinApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    framework::WinApp* app = framework::WinApp::Current();
    return app != nullptr ? app->Run(instance) : 1;
}
