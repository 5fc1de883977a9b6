#pragma once
// The configuration package config.zip, held mapped and read-only for the
// life of the process, its settings document and the settings read from it.
// Every failure is reported to the player in a message box captioned
// "启动失败" before the operation returns false.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/LauncherConfig.h"
#include "config/PackageArchive.h"
#include "config/SettingsDocument.h"
#include "framework/Handles.h"
#include "framework/Image.h"

namespace Gdiplus {
class Bitmap;
}

namespace config {

class ConfigStore {
public:
    ConfigStore() = default;
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // config.zip in the current working directory. A missing file is no
    // error worth a message: the player started the program in the wrong place.
    bool OpenPackage();
    bool LoadDocument(const char* entryName);
    bool ParseSettings();
    // Decoding failures show no message: the window asking carries on without the picture.
    bool LoadPackageImage(const char* entryName, framework::CImage& image);
    // A picture the package may leave out (the ones for twice the size):
    // false, without a message, when it is missing or no picture.
    bool LoadOptionalPackageImage(const char* entryName, framework::CImage& image);
    // A new GDI+ bitmap that the caller owns; false, after a message, when
    // the entry is missing or is no picture.
    bool LoadPackageBitmap(const char* entryName, Gdiplus::Bitmap** bitmap);

    const char* GetString(const char* section, const char* key, const char* fallback) const {
        return m_document.GetString(section, key, fallback);
    }
    int GetInt(const char* section, const char* key, int fallback) const {
        return m_document.GetInt(section, key, fallback);
    }

    // Settings are read once; skey and a game button's x and width change at run time.
    GlobalSettings& Global() noexcept { return m_settings.global; }
    const std::u16string& GameHeader() const noexcept { return m_settings.gameHeader; }
    const std::vector<LinkEntry>& Links() const noexcept { return m_settings.links; }
    const std::vector<GamePicEntry>& GamePics() const noexcept { return m_settings.gamePics; }
    std::vector<GameButtonEntry>& GameButtons() noexcept { return m_settings.gameButtons; }
    const std::vector<MenuEntry>& Menus() const noexcept { return m_settings.menus; }
    const std::vector<int>& EdgeImages() const noexcept { return m_settings.edgeImages; }

private:
    // The entry's bytes; on failure the message for that kind of entry is shown.
    bool ReadEntry(const char* entryName, const wchar_t* failureText, std::vector<std::uint8_t>& bytes);

    framework::UniqueKernelHandle m_file;
    framework::UniqueKernelHandle m_mapping;
    framework::UniqueMappedView m_view;
    PackageArchive m_archive;
    SettingsDocument m_document;
    LauncherConfig m_settings{};
};

// config.zip in the current working directory, where the client reads it.
std::wstring PackagePath();

// The message boxes of the package and document checks.
void ShowStartupError(const wchar_t* text) noexcept;

}  // namespace config
