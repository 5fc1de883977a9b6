# Sources of the program, by folder. GC_CORE_SOURCES need no window and build
# on every platform; GC_WIN_SOURCES are the Windows side. app/LauncherApp.cpp
# and framework/WinMain.cpp belong to GameClient.exe alone.
set(GC_CORE_SOURCES
  app/LaunchDecision.cpp
  config/LauncherConfig.cpp
  config/PackageArchive.cpp
  config/SettingsDocument.cpp
  util/Ccommon.cpp
  util/Md5.cpp
)

set(GC_WIN_SOURCES
  config/ConfigStore.cpp
  framework/Controls.cpp
  framework/Dialog.cpp
  framework/Image.cpp
  framework/Shell.cpp
  framework/Sockets.cpp
  framework/Text.cpp
  framework/WinApp.cpp
  framework/Window.cpp
  skin/CutSubBitmap.cpp
  skin/SkinButton.cpp
  util/Ccommon_win.cpp
)
