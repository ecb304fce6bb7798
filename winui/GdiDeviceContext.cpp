/*
 * Carries out the drawing and palette calls of dib::TDeviceContext on a GDI device context. The
 * first palette that SelectPalette replaces is remembered, and the destructor selects it again
 * before palette_ is freed.
 */
#include "winui/GdiDeviceContext.h"

#include <vector>

namespace winui {

// The picture's header is the display's own, field for field.
static_assert(sizeof(dib::TBitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
// The colour table follows the header in memory and is read by GDI through a cast, so the sizes
// must agree.
static_assert(sizeof(dib::TRGBQuad) == sizeof(RGBQUAD));
static_assert(sizeof(dib::TPaletteEntry) == sizeof(PALETTEENTRY));

int GdiDeviceContext::SetDIBitsToDevice(int X, int Y, const dib::TBitmapInfo& Info,
                                        const uint8_t* Bits) {
    const int width = Info.bmiHeader.biWidth, height = Info.bmiHeader.biHeight;
    // A picture with no rows, a negative height or no bits draws nothing and returns 0.
    if (width <= 0 || height <= 0 || !Bits) return 0;
    return ::SetDIBitsToDevice(dc_, X, Y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                               0, 0, static_cast<UINT>(height), Bits,
                               reinterpret_cast<const BITMAPINFO*>(&Info), DIB_RGB_COLORS);
}

bool GdiDeviceContext::HasPalette() const {
    return (GetDeviceCaps(dc_, RASTERCAPS) & RC_PALETTE) != 0;
}

int GdiDeviceContext::ReservedColors() const {
    return GetDeviceCaps(dc_, NUMRESERVED);
}

dib::TPaletteEntry GdiDeviceContext::SystemPaletteEntry(int Index) const {
    PALETTEENTRY entry{};
    GetSystemPaletteEntries(dc_, static_cast<UINT>(Index), 1, &entry);
    return {entry.peRed, entry.peGreen, entry.peBlue, entry.peFlags};
}

void GdiDeviceContext::SelectPalette(const dib::TPaletteEntry* Entries) {
    // LOGPALETTE already holds one entry, so 255 more make room for 256.
    std::vector<char> memory(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(memory.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        logical->palPalEntry[i] = {Entries[i].peRed, Entries[i].peGreen, Entries[i].peBlue, 0};
    palette_.reset(CreatePalette(logical));
    if (!palette_) return;
    HPALETTE previous = ::SelectPalette(dc_, palette_.get(), FALSE);
    // Only the first palette replaced is the device's own; a later call gets back one made here,
    // which must not overwrite it.
    if (!previous_) previous_ = previous;
    RealizePalette(dc_);
}

}  // namespace winui
