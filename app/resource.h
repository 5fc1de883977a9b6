#pragma once
// Resource identifiers of GameClient.exe.
#define IDR_MAINFRAME 128
#define IDD_LAUNCHER_PAGE 102
#define IDD_GAME 107
#define IDD_LAUNCHER_FRAME 129
#define IDS_SOCKETS_INIT_FAILED 237
// The crash box and what it says after an upload.
#define IDS_CRASH_RESTART 240
#define IDS_CRASH_RESTART_SEND 241
#define IDS_CRASH_CANNOT_START 242
#define IDS_CRASH_CANNOT_START_SEND 243
#define IDS_CRASH_SENT 244
#define IDS_CRASH_NOT_SENT 245
#define IDS_CRASH_TOO_LARGE 246
#define IDS_CRASH_NO_REPORT 247
