// Ends as soon as it starts, without a window: what the whole-program tests
// stage as a release whose program is broken.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 3; }
