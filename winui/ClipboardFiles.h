#pragma once
// Files on the clipboard as the shell puts them there: CF_HDROP, with the preferred drop
// effect saying whether a paste copies or moves them.
#include <windows.h>

#include <objidl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace winui {

// The DROPFILES block of those paths (wide characters), in memory a clipboard or a drag can
// hand over; nullptr when it cannot be made.
HGLOBAL NewFileList(const std::vector<std::wstring>& paths);
// The paths of a CF_HDROP block.
std::vector<std::wstring> PathsOf(HDROP drop);

// Puts the paths on the clipboard for a copy; false when the clipboard was not to be had.
bool PutFilesOnClipboard(HWND owner, const std::vector<std::wstring>& paths);
// The clipboard's files; none when it holds no file list.
std::vector<std::wstring> FilesOnClipboard(HWND owner);

// The files a data object offers by name and contents (as objects copied from the calculator
// are offered), read as a paste in Explorer reads them and written into `folder`; their paths,
// none when it offers none or one could not be read.
std::vector<std::wstring> SaveOfferedFiles(IDataObject* data, const std::wstring& folder);

}  // namespace winui
