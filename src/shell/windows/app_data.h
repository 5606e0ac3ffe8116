#pragma once
// Windows only: the per-user data folder, %APPDATA%\Brenvik\Tolvar. Free of Qt.
#if defined(_WIN32)
#include <string>

namespace tolvar::windows {

// The folder that APPDATA names, then Brenvik\Tolvar. Without APPDATA (a service, a
// stripped environment) the user's roaming application data folder that the shell
// knows stands in, so that the files never land in the working directory. Empty when
// neither is known.
std::wstring per_user_data_folder();

} // namespace tolvar::windows

#endif
