#pragma once
// The window's settings for copies, kept between runs beside the window's placement.

namespace ui {

// "Verify after Copy": each object copied to this computer is fetched twice and compared;
// each file sent to the calculator is read back and compared.
bool LoadVerifyAfterCopy();
void StoreVerifyAfterCopy(bool on);

}  // namespace ui
