// TDIB8: the picture, its colour table, its copy to a device and the Gouraud triangle filler.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "mandel/DIB.h"

namespace dib {

// ApplyPalette returns before asking for either of these when HasPalette is false, so a device
// without a palette can keep the defaults: a black entry and no action.
TPaletteEntry TDeviceContext::SystemPaletteEntry(int) const {
    return {};
}

void TDeviceContext::SelectPalette(const TPaletteEntry*) {}

TDIB8::TDIB8() : Header(std::make_unique<TBitmapInfo>()) {}

TDIB8::~TDIB8() = default;

// Width and height are set one at a time and each call resizes, so the product must be a multiple
// of 4 after both calls; while the other side is still 0 the size is 0 and passes.
void TDIB8::SetWidth(int32_t W) {
    Header->bmiHeader.biWidth = W;
    Width = W;
    UpdateSize();
}

void TDIB8::SetHeight(int32_t H) {
    Header->bmiHeader.biHeight = H;
    Height = H;
    UpdateSize();
}

void TDIB8::UpdateSize() {
    const int32_t size =
        static_cast<int32_t>(static_cast<uint32_t>(Width) * static_cast<uint32_t>(Height));
    Header->bmiHeader.biSizeImage = static_cast<uint32_t>(size);
    // A negative size cannot be stored; the picture then holds no pixels.
    Bits.resize(size > 0 ? static_cast<size_t>(size) : 0);
    // Thrown last: for 3 x 3 the header and the storage already hold 9 bytes when the caller sees
    // the error.
    if (size % 4 != 0) throw EDIBError("Taille de l'image non multiple de 4");
}

// Color is laid out as 0xRRGGBB: 0xFF8000 stores red 255, green 128, blue 0.
void TDIB8::SetColor(int32_t Index, uint32_t Color) {
    if (Index > 255)
        throw EDIBError("Moins de " + std::to_string(Index) + " couleures dans la palette");
    // Below 0 there is no entry either: refuse rather than write before the table.
    if (Index < 0) throw EDIBError("Colour index " + std::to_string(Index) + " out of range");
    TRGBQuad& entry = Header->bmiColors[Index];
    entry.rgbBlue = Color & 0xFF;
    entry.rgbGreen = (Color >> 8) & 0xFF;
    entry.rgbRed = (Color >> 16) & 0xFF;
    entry.rgbReserved = 0;
}

void TDIB8::Clear(uint8_t Index) {
    const uint32_t word = Index * 0x01010101u;
    // A negative size sits in the header as a huge unsigned number while the storage is empty, so
    // the smaller of the two bounds the fill.
    const size_t words = std::min<size_t>(Header->bmiHeader.biSizeImage, Bits.size()) / 4;
    uint8_t* p = Bits.data();
    for (size_t i = 0; i < words; ++i, p += 4) std::memcpy(p, &word, 4);
}

int32_t TDIB8::Draw(TDeviceContext& DC, int32_t X, int32_t Y) {
    return DC.SetDIBitsToDevice(X, Y, *Header, Bits.data());
}

void TDIB8::ApplyPalette(TDeviceContext& DC) {
    if (!DC.HasPalette()) return;
    const int half = DC.ReservedColors() / 2;
    auto takeSystem = [&](int i) {
        const TPaletteEntry e = DC.SystemPaletteEntry(i);
        TRGBQuad& q = Header->bmiColors[i];
        q.rgbBlue = e.peBlue;
        q.rgbGreen = e.peGreen;
        q.rgbRed = e.peRed;
    };
    // The system's colours replace the two ends of the table first, so the palette built below
    // includes them. With 20 reserved colours, entries 0 to 9 and 246 to 255 lose what SetColor
    // gave them.
    for (int i = 0; i < half; ++i) takeSystem(i);
    for (int i = 256 - half; i < 256; ++i) takeSystem(i);
    TPaletteEntry logical[256];
    for (int i = 0; i < 256; ++i) {
        TRGBQuad& q = Header->bmiColors[i];
        q.rgbReserved = 0;
        logical[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    DC.SelectPalette(logical);
}

namespace {

// Positions and shades are 32-bit fixed point that may wrap; do the wrapping on unsigned.
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// Widened because the lowest 32-bit value divided by -1 does not fit 32 bits. The quotient is cut
// toward zero, and b must not be 0.
int32_t Div(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<int64_t>(a) / b);
}

struct TCorner {
    int32_t x, y, c;
};

}  // namespace

// A position is a pixel's index in the whole storage, not an x within a row, so an edge step
// includes the move to the next row.
void TDIB8::ShadeSpans(int32_t Lines, int32_t& Start, int32_t& StartShade, int32_t StartStep,
                       int32_t StartShadeStep, int32_t& End, int32_t& EndShade, int32_t EndStep,
                       int32_t EndShadeStep) {
    const int64_t size = static_cast<int64_t>(Bits.size());
    uint8_t* const bits = Bits.data();
    for (int32_t line = 0; line < Lines; ++line) {
        const int64_t s = static_cast<uint32_t>(Start) >> 12;
        const int64_t e = static_cast<uint32_t>(End) >> 12;
        const int64_t count = (s > e ? s - e : e - s) + 1;
        const int64_t dir = s > e ? -1 : 1;
        // Both end pixels count, so the divisor is at least 1 and the last pixel stays one step
        // short of EndShade: from index 10 to 13 with shades 0 to 80, the four pixels get 0, 20,
        // 40 and 60.
        const int32_t step = Div(Sub(EndShade, StartShade), static_cast<int32_t>(count));
        uint32_t shade = static_cast<uint32_t>(StartShade);
        if (std::min(s, e) >= 0 && std::max(s, e) < size) {
            uint8_t* p = bits + s;
            for (int64_t i = 0; i < count; ++i, p += dir) {
                *p = static_cast<uint8_t>(shade >> 23);
                shade += static_cast<uint32_t>(step);
            }
        } else {
            // A span that leaves the storage is cut to it rather than written past its ends.
            for (int64_t i = 0, x = s; i < count; ++i, x += dir) {
                if (x >= 0 && x < size) bits[x] = static_cast<uint8_t>(shade >> 23);
                shade += static_cast<uint32_t>(step);
            }
        }
        Start = Add(Start, StartStep);
        StartShade = Add(StartShade, StartShadeStep);
        End = Add(End, EndStep);
        EndShade = Add(EndShade, EndShadeStep);
    }
}

void TDIB8::ShadeTriangle(const TVertex& V1, const TVertex& V2, const TVertex& V3, uint8_t C1,
                          uint8_t C2, uint8_t C3) {
    auto corner = [](const TVertex& v, uint8_t c) {
        return TCorner{static_cast<int32_t>(std::lrint(v.TX)),
                       static_cast<int32_t>(std::lrint(v.TY)), c};
    };
    TCorner k1 = corner(V1, C1), k2 = corner(V2, C2), k3 = corner(V3, C3);
    // Three exchanges order the corners by y: 5, 3, 1 becomes 3, 5, 1, then 3, 1, 5, then 1, 3, 5.
    // The line counts below rely on this order to be non-negative.
    if (k1.y > k2.y) std::swap(k1, k2);
    if (k2.y > k3.y) std::swap(k2, k3);
    if (k1.y > k2.y) std::swap(k1, k2);

    // In a picture 100 wide, x 5 on row 2 is index 205, held as 205 * 4096. That leaves 20 bits
    // for the index.
    auto position = [this](const TCorner& k) {
        return static_cast<int32_t>(
            (static_cast<uint32_t>(k.y) * static_cast<uint32_t>(Width) + static_cast<uint32_t>(k.x))
            << 12);
    };
    int32_t P1 = position(k1), P2 = position(k2), P3 = position(k3);
    int32_t S1 = k1.c << 23, S2 = k2.c << 23, S3 = k3.c << 23;

    // All corners share one row, so a line count would be a zero divisor. Two spans that meet at
    // k1 cover the row between them.
    if (k1.y == k3.y) {
        int32_t s = P3, ss = S3, e = P1, es = S1;
        ShadeSpans(1, s, ss, 0, 0, e, es, 0, 0);
        s = P2, ss = S2, e = P1, es = S1;
        ShadeSpans(1, s, ss, 0, 0, e, es, 0, 0);
    } else if (k1.y == k2.y) {
        // Row k3.y itself is not drawn. At width 100, an edge from (10, 0) to (14, 4) moves 404
        // pixels in 4 lines, 101 each: one row on and one pixel right.
        const int32_t n = k3.y - k1.y;
        int32_t s = P1, ss = S1, e = P2, es = S2;
        ShadeSpans(n, s, ss, Div(Sub(P3, P1), n), Div(Sub(S3, S1), n), e, es, Div(Sub(P3, P2), n),
                   Div(Sub(S3, S2), n));
    } else {
        // The edge from k1 to k3 spans the full height, so its steps are worked out once and serve
        // both halves; the other edge bends at k2.
        const int32_t n = k2.y - k1.y;
        const int32_t longLines = k3.y - k1.y;
        const int32_t longStep = Div(Sub(P3, P1), longLines);
        const int32_t longShadeStep = Div(Sub(S3, S1), longLines);
        int32_t s = P1, ss = S1, e = P1, es = S1;
        ShadeSpans(n, s, ss, longStep, longShadeStep, e, es, Div(Sub(P2, P1), n),
                   Div(Sub(S2, S1), n));
        // s and ss carry on from where the first half left them, while the other edge restarts
        // exactly at k2, dropping its rounding remainder. Without a lower half m would be 0 and
        // could not divide.
        if (k3.y > k2.y) {
            const int32_t m = k3.y - k2.y;
            e = P2, es = S2;
            ShadeSpans(m, s, ss, longStep, longShadeStep, e, es, Div(Sub(P3, P2), m),
                       Div(Sub(S3, S2), m));
        }
    }
}

}  // namespace dib
