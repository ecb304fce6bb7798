#pragma once
// A TDIB8 shown through GDI: its bottom-up rows and colour table go to the device as they are
// (SetDIBitsToDevice); on an indexed display its palette is selected and realized.
#include <windows.h>

#include "mandel/DIB.h"
#include "winui/Handles.h"

namespace winui {

class GdiDeviceContext : public dib::TDeviceContext {
  public:
    explicit GdiDeviceContext(HDC dc) : dc_(dc) {}
    // The device gets its own palette back: ours is freed with this.
    ~GdiDeviceContext() override {
        if (previous_) ::SelectPalette(dc_, previous_, FALSE);
    }
    GdiDeviceContext(const GdiDeviceContext&) = delete;
    GdiDeviceContext& operator=(const GdiDeviceContext&) = delete;
    int SetDIBitsToDevice(int X, int Y, const dib::TBitmapInfo& Info, const uint8_t* Bits) override;
    bool HasPalette() const override;
    int ReservedColors() const override;
    dib::TPaletteEntry SystemPaletteEntry(int Index) const override;
    void SelectPalette(const dib::TPaletteEntry* Entries) override;

  private:
    HDC dc_;
    HPALETTE previous_ = nullptr;
    Owned<HPALETTE, FreeGdiObject> palette_;
};

}  // namespace winui
