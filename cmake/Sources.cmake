# Sources of the program, by folder. GC_CORE_SOURCES need no window and build
# on every platform; GC_WIN_SOURCES are the Windows side. app/LauncherApp.cpp
# and framework/WinMain.cpp belong to GameClient.exe alone.
set(GC_CORE_SOURCES
  app/LaunchDecision.cpp
  config/LauncherConfig.cpp
  config/PackageArchive.cpp
  config/SettingsDocument.cpp
  game/AccountLookup.cpp
  util/Ccommon.cpp
  util/Md5.cpp
)

set(GC_WIN_SOURCES
  config/ConfigStore.cpp
  framework/Dialog.cpp
  framework/Http.cpp
  framework/Image.cpp
  framework/Sockets.cpp
  framework/WinApp.cpp
  framework/Window.cpp
  game/Lookups.cpp
  util/Ccommon_win.cpp
)
