#pragma once
// %LOCALAPPDATA%\<title>: what the client keeps for one game in the
// player's own folder (crash reports, the update notice already given),
// apart from the program's folder, which the player may not be able to write.
#include <string>
#include <string_view>

namespace app {

// Not made here; empty when LOCALAPPDATA names nothing usable. A title
// that is empty or no file name is the program's name.
std::wstring PlayerFolder(std::u16string_view title);

}  // namespace app
