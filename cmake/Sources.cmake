# Sources of the program, by folder. GC_CORE_SOURCES need no window and build
# on every platform; GC_WIN_SOURCES are the Windows side. app/LauncherApp.cpp
# and framework/WinMain.cpp belong to GameClient.exe alone.
set(GC_CORE_SOURCES
  app/CrashReport.cpp
  app/LaunchDecision.cpp
  framework/MonitorChoice.cpp
  config/LauncherConfig.cpp
  config/PackageArchive.cpp
  config/SettingsDocument.cpp
  game/AccountLookup.cpp
  game/GameLayout.cpp
  game/GameRules.cpp
  game/PageScreenshotRules.cpp
  game/ScreenshotNaming.cpp
  game/SoundRules.cpp
  game/ScaledLayout.cpp
  launcher/LauncherRules.cpp
  skin/DisplayScale.cpp
  skin/FrameLayout.cpp
  skin/PictureScale.cpp
  update/JsonText.cpp
  update/ReleaseDocument.cpp
  update/ReleaseVersion.cpp
  update/Swap.cpp
  update/UpdateState.cpp
  util/Base64.cpp
  util/Ccommon.cpp
  util/CodePages.cpp
  util/Md5.cpp
  util/TextCodec.cpp
)
# The code pages: Windows' own converter in the Windows builds, iconv in the others.
if(WIN32)
  list(APPEND GC_CORE_SOURCES util/CodePage_win.cpp)
else()
  list(APPEND GC_CORE_SOURCES util/CodePage_iconv.cpp)
endif()

set(GC_WIN_SOURCES
  app/CrashGuard.cpp
  chat/GmChatWnd.cpp
  config/ConfigStore.cpp
  framework/ActiveX.cpp
  framework/Controls.cpp
  framework/Crypto.cpp
  framework/Dialog.cpp
  framework/Dpi.cpp
  framework/Http.cpp
  framework/Image.cpp
  framework/Monitors.cpp
  framework/Shell.cpp
  framework/Sockets.cpp
  framework/TextFont.cpp
  framework/WineInternet.cpp
  framework/WinApp.cpp
  framework/Window.cpp
  game/AudioDeviceWatch.cpp
  game/GameDialog.cpp
  game/GameDialogCallback.cpp
  game/GameServices.cpp
  game/LookupRunner.cpp
  game/Lookups.cpp
  game/ProcessSound.cpp
  game/Screenshot.cpp
  launcher/LauncherDialogs.cpp
  skin/CutSubBitmap.cpp
  skin/ScaledBitmap.cpp
  skin/SkinButton.cpp
  skin/StandardDialog.cpp
  skin/TranslucentDialog.cpp
  skin/WineStacking.cpp
  update/TakeRelease.cpp
  update/UpdateFolder.cpp
  web/WebBrowser.cpp
  web/WebPage.cpp
  web/WebUIController.cpp
)
