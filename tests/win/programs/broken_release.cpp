// A release's program that is broken, for the whole-program tests to stage:
// it ends at once, or, given the argument `hang`, runs on without ever
// showing a window.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    if (commandLine != nullptr && std::strstr(commandLine, "hang") != nullptr) ::Sleep(INFINITE);
    return 3;
}
