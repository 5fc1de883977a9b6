#pragma once
// What the screenshot tests need: the player's Pictures folder moved to a
// folder of the test's choice, the screen read back, PNG files read back.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/win/support/Bitmaps.h"

namespace testing_support {

// Points the user's Pictures folder at `folder` while it lives, for this
// process and the programs it starts, and puts the old setting back.
class PicturesFolderScope {
public:
    explicit PicturesFolderScope(const std::wstring& folder);
    ~PicturesFolderScope();
    PicturesFolderScope(const PicturesFolderScope&) = delete;
    PicturesFolderScope& operator=(const PicturesFolderScope&) = delete;

private:
    bool m_had = false;
    DWORD m_type = REG_EXPAND_SZ;
    std::vector<BYTE> m_old;
};

// A folder that exists and where nothing can be made, whoever asks: the root
// of the Linux kernel's sysfs, which Wine shows on drive Z:.
inline const wchar_t* kReadOnlyFolder = L"Z:\\sys";

// The screen's pixels in `area` (screen coordinates).
Pixels ReadScreen(const RECT& area);

// A picture file decoded by GDI+ (which must be started); 0 x 0 when it cannot be read.
Pixels ReadPicture(const std::wstring& path);

// The names of the files in `folder` (no folders), sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder);

void WriteFileBytes(const std::wstring& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

}  // namespace testing_support
