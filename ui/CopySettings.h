#pragma once
// The window's settings for copies and class-set jobs, kept between runs beside the window's
// placement.
#include <QString>
#include <string>
#include <vector>

namespace ui {

// "Verify after Copy": each object copied to this computer is fetched twice and compared;
// each file sent to the calculator is read back and compared.
bool LoadVerifyAfterCopy();
void StoreVerifyAfterCopy(bool on);
// Where the file dialogs open: the last PC folder used, however it was chosen; the home folder
// at first and when that folder is gone.
QString LoadLastPcFolder();
void StoreLastPcFolder(const QString& folder);
// The ports of the last class set chosen; empty at first.
std::vector<std::string> LoadClassSetPorts();
void StoreClassSetPorts(const std::vector<std::string>& ports);

}  // namespace ui
