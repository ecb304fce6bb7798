// The private temporary folder on Windows: "tethra" in the user's own temporary folder, which
// lies in the user's profile, where the profile's permissions keep other users out.
#include <stdexcept>

#include "platform/TempFolder.h"
#include "platform/WinCall.h"

namespace platform {

std::string GetTempDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH)
        throw std::runtime_error("Cannot find the temporary folder: " +
                                 SystemMessage(::GetLastError()));
    const std::wstring dir = std::wstring(base, n) + L"tethra";
    if (!::CreateDirectoryW(dir.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("Cannot create the folder " + Narrow(dir) + ": " +
                                 SystemMessage(::GetLastError()));
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    // A junction planted under the name would send our files where someone else can read them.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw std::runtime_error("The folder " + Narrow(dir) +
                                 " is not a private folder of this user");
    return Narrow(dir) + "\\";
}

}  // namespace platform
