#pragma once
// Resource identifiers of GameClient.exe.
#define IDR_MAINFRAME 128
#define IDD_LAUNCHER_PAGE 102
#define IDD_GAME 107
#define IDD_LAUNCHER_FRAME 129
#define IDS_SOCKETS_INIT_FAILED 237
