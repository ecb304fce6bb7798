// The picture, its colours, the triangle filler and the 3-D toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mandel/DIB.h"

namespace {

using dib::TDIB8;

// A display standing in for the device: it keeps what was copied and which palette it got.
struct TRecordingDC : dib::TDeviceContext {
    bool palette = false;
    // The values of -1 mean that nothing has been copied yet; no real position or size in these
    // tests is negative.
    int x = -1, y = -1, width = -1, height = -1;
    std::vector<uint8_t> copied;
    std::vector<dib::TPaletteEntry> selected;

    int SetDIBitsToDevice(int X, int Y, const dib::TBitmapInfo& Info,
                          const uint8_t* Bits) override {
        x = X, y = Y, width = Info.bmiHeader.biWidth, height = Info.bmiHeader.biHeight;
        // The byte count comes from the header and not from width times height, so a wrong
        // biSizeImage shows up as a copy of the wrong length.
        const size_t n = Info.bmiHeader.biSizeImage;
        copied.assign(Bits, Bits + n);
        return height;
    }
    bool HasPalette() const override { return palette; }
    // Twenty reserved colours are split evenly, ten at each end of the table: indexes 0 to 9 and
    // 246 to 255.
    int ReservedColors() const override { return 20; }
    dib::TPaletteEntry SystemPaletteEntry(int Index) const override {
        // The three channels differ, so swapped ones are noticed. They wrap at 256, which makes
        // entry 255 the colour 255, 0, 1. The odd flag value must not reach the palette that is
        // selected later.
        return {uint8_t(Index), uint8_t(Index + 1), uint8_t(Index + 2), 0x55};
    }
    void SelectPalette(const dib::TPaletteEntry* Entries) override {
        // Entries must point to at least 256 elements, as that many are read without a count being
        // passed.
        selected.assign(Entries, Entries + 256);
    }
};

// The filler tests place vertices directly in picture coordinates, so TX and TY are written by
// hand after SetVertex instead of coming from a matrix.
dib::TVertex At(float x, float y) {
    dib::TVertex v{};
    dib::SetVertex(v, 0, 0, 0, 0, 0, 1);
    v.TX = x;
    v.TY = y;
    return v;
}

// Lists each touched row once, from the top down, as the break leaves a row at its first changed
// pixel. Pixels drawn in the background value can't be seen, so the shade must differ from it.
std::vector<int> RowsDrawn(const TDIB8& s, uint8_t background) {
    std::vector<int> rows;
    for (int r = 0; r < s.GetHeight(); ++r)
        for (int c = 0; c < s.GetWidth(); ++c)
            if (s.GetBits()[r * s.GetWidth() + c] != background) {
                rows.push_back(r);
                break;
            }
    return rows;
}

}  // namespace

TEST(DIB8, NewSurfaceIsEmptyAndDrawsNothing) {
    TDIB8 s;
    EXPECT_EQ(s.GetWidth(), 0);
    EXPECT_EQ(s.GetHeight(), 0);
    EXPECT_EQ(s.BitsSize(), 0u);
    const auto& h = s.GetHeader().bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);
    // The OR of the three channels is zero only if each of them is zero.
    for (const auto& q : s.GetHeader().bmiColors) EXPECT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue, 0);
    TRecordingDC dc;
    EXPECT_EQ(s.Draw(dc, 3, 4), 0);
    EXPECT_TRUE(dc.copied.empty());
}

TEST(DIB8, SizeNotMultipleOfFourRaisesAndKeepsNewSize) {
    TDIB8 s;
    s.SetWidth(3);  // 3 x 0 pixels: a multiple of 4
    try {
        // 3 x 1 pixels are 3 bytes, which is no multiple of 4.
        s.SetHeight(1);
        FAIL() << "no error for 3 pixels";
    } catch (const dib::EDIBError& e) {
        EXPECT_STREQ(e.what(), "Taille de l'image non multiple de 4");
    }
    // The error does not roll anything back: height, storage and header already have the new size
    // when it is raised.
    EXPECT_EQ(s.GetWidth(), 3);
    EXPECT_EQ(s.GetHeight(), 1);
    EXPECT_EQ(s.BitsSize(), 3u);
    EXPECT_EQ(s.GetHeader().bmiHeader.biSizeImage, 3u);
}

TEST(DIB8, ClearFillsEveryPixelOfTheSize) {
    TDIB8 s;
    s.SetWidth(320);
    s.SetHeight(200);
    EXPECT_EQ(s.GetHeader().bmiHeader.biSizeImage, 320u * 200u);
    s.Clear(138);
    EXPECT_TRUE(
        std::all_of(s.GetBits(), s.GetBits() + 320 * 200, [](uint8_t b) { return b == 138; }));
    // Resizing keeps the bytes both sizes share.
    s.SetHeight(100);
    EXPECT_EQ(s.BitsSize(), 320u * 100u);
    // The last pixel of the smaller picture, index 31999, must still hold the fill value.
    EXPECT_EQ(s.GetBits()[320 * 100 - 1], 138);
}

TEST(DIB8, SetColorOrdersBytesAndRejectsIndexAbove255) {
    TDIB8 s;
    s.SetColor(1, 0xFF);
    s.SetColor(2, 0xFFu << 16);
    // Blue is the lowest byte, then green, then red. The top byte AB is dropped and must not turn
    // up in rgbReserved.
    s.SetColor(255, 0xAB123456);
    // A reference to the live table, so the last check of this test sees whether the rejected
    // calls changed entry 255.
    const auto& c = s.GetHeader().bmiColors;
    EXPECT_EQ(c[1].rgbBlue, 255);
    EXPECT_EQ(c[1].rgbGreen, 0);
    EXPECT_EQ(c[1].rgbRed, 0);
    EXPECT_EQ(c[2].rgbRed, 255);
    EXPECT_EQ(c[2].rgbGreen | c[2].rgbBlue, 0);
    EXPECT_EQ(c[255].rgbRed, 0x12);
    EXPECT_EQ(c[255].rgbGreen, 0x34);
    EXPECT_EQ(c[255].rgbBlue, 0x56);
    EXPECT_EQ(c[255].rgbReserved, 0);
    try {
        s.SetColor(256, 0xFFFFFF);
        FAIL() << "index 256 accepted";
    } catch (const dib::EDIBError& e) {
        EXPECT_STREQ(e.what(), "Moins de 256 couleures dans la palette");
    }
    EXPECT_THROW(s.SetColor(-1, 0xFFFFFF), dib::EDIBError);
    EXPECT_EQ(c[255].rgbRed, 0x12);
}

TEST(DIB8, DrawCopiesWholePictureAtPosition) {
    TDIB8 s;
    s.SetWidth(8);
    s.SetHeight(2);
    // Sixteen different values, so a copy with swapped rows or shifted pixels would not compare
    // equal.
    for (int i = 0; i < 16; ++i) s.GetBits()[i] = uint8_t(i);
    TRecordingDC dc;
    EXPECT_EQ(s.Draw(dc, 328, 8), 2);
    EXPECT_EQ(dc.x, 328);
    EXPECT_EQ(dc.y, 8);
    EXPECT_EQ(dc.width, 8);
    EXPECT_EQ(dc.height, 2);
    EXPECT_EQ(dc.copied, std::vector<uint8_t>(s.GetBits(), s.GetBits() + 16));
}

TEST(DIB8, ApplyPaletteOnlyOnPaletteDevices) {
    TDIB8 s;
    // Every entry starts as red 1, green 2, blue 3, so an entry replaced by a system colour is
    // easy to tell.
    for (int i = 0; i < 256; ++i) s.SetColor(i, 0x010203);
    TRecordingDC trueColour;
    s.ApplyPalette(trueColour);
    EXPECT_TRUE(trueColour.selected.empty());
    for (const auto& q : s.GetHeader().bmiColors) EXPECT_EQ(q.rgbRed, 1);

    TRecordingDC indexed;
    indexed.palette = true;
    s.ApplyPalette(indexed);
    ASSERT_EQ(indexed.selected.size(), 256u);
    const auto& c = s.GetHeader().bmiColors;
    for (int i : {0, 9, 246, 255}) {  // the system's reserved colours replace the table's
        EXPECT_EQ(c[i].rgbRed, i % 256) << i;
        // Blue is the index plus 2 and wraps: entry 255 gives 1.
        EXPECT_EQ(c[i].rgbBlue, (i + 2) % 256) << i;
    }
    // 10 and 245 are the first and last entries inside the reserved ends, so they would catch a
    // range that is one too wide.
    for (int i : {10, 138, 245}) EXPECT_EQ(c[i].rgbRed, 1) << i;
    // The palette handed to the device must be the table after the system colours were merged in,
    // not the one set at the start.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(indexed.selected[i].peRed, c[i].rgbRed);
        EXPECT_EQ(indexed.selected[i].peGreen, c[i].rgbGreen);
        EXPECT_EQ(indexed.selected[i].peBlue, c[i].rgbBlue);
        EXPECT_EQ(indexed.selected[i].peFlags, 0);
    }
}

TEST(ShadeSpans, TruncatedStepMakesFourthPixel24) {
    TDIB8 s;
    s.SetWidth(16);
    s.SetHeight(1);
    s.Clear(0);
    // Positions carry 12 fraction bits and shades 23; 255 << 23 still fits in an int32_t. The end
    // lies to the left of the start here, so the span has to be drawn from right to left.
    int32_t start = 10 << 12, startShade = 20 << 23, end = 5 << 12, endShade = 30 << 23;
    s.ShadeSpans(1, start, startShade, 1 << 12, 0, end, endShade, 2 << 12, 0);
    // Six pixels run from column 10 down to 5, and the shade step is 10/6 cut to 23 fraction bits.
    // Three steps from 20 would be exactly 25, but the cut leaves them one unit short, so column 7
    // gets 24. The sixth pixel is 28, as five steps don't reach 30.
    const std::vector<uint8_t> want = {0, 0, 0, 0, 0, 28, 26, 24, 23, 21, 20, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(s.GetBits(), s.GetBits() + 16), want);
    // The edges are handed back moved by one line.
    EXPECT_EQ(start, 11 << 12);
    EXPECT_EQ(end, 7 << 12);
}

TEST(ShadeTriangle, RowsDrawnByCase) {
    struct Case {
        const char* name;
        float x1, y1, x2, y2, x3, y3;
        std::vector<int> rows;
    };
    // The row of the lowest vertex is left out: from y 2 to 6, rows 2 to 5 are drawn. Only a
    // triangle lying entirely on one row still draws it. In the last case 1.5 and 2.5 both become
    // 2 and 3.5 becomes 4, which leaves rows 2 and 3.
    const Case cases[] = {
        {"all on one row", 2, 5, 9, 5, 5, 5, {5}},
        {"flat bottom y1 < y2 = y3", 6, 2, 2, 6, 10, 6, {2, 3, 4, 5}},
        {"flat top y1 = y2 < y3", 2, 2, 10, 2, 6, 6, {2, 3, 4, 5}},
        {"general, unordered", 10, 7, 3, 1, 6, 4, {1, 2, 3, 4, 5, 6}},
        {"halves round to even", 4.5f, 1.5f, 8, 3.5f, 2, 2.5f, {2, 3}},
    };
    for (const Case& c : cases) {
        TDIB8 s;
        s.SetWidth(16);
        s.SetHeight(10);
        s.Clear(0);
        s.ShadeTriangle(At(c.x1, c.y1), At(c.x2, c.y2), At(c.x3, c.y3), 50, 50, 50);
        EXPECT_EQ(RowsDrawn(s, 0), c.rows) << c.name;
    }
}

TEST(ShadeTriangle, SharedRowSpansBothEndsAndShadesFromThirdVertex) {
    TDIB8 s;
    s.SetWidth(16);
    s.SetHeight(4);
    s.Clear(0);
    // All three on row 1: a span from P3 toward P1, then one from P2 toward P1.
    s.ShadeTriangle(At(2, 1), At(12, 1), At(7, 1), 20, 40, 60);
    const uint8_t* row = s.GetBits() + 16;
    // The second span, from P2 (40) toward P1 (20) in 11 pixels, covers the first (P3 to P1).
    EXPECT_EQ(row[12], 40);
    // The step is 20/11, about 1.82 per pixel. Five steps down from 40 give 30.9, stored as 30,
    // and ten steps give 21.8, stored as 21. The 60 of the third vertex is overwritten.
    EXPECT_EQ(row[7], 30);
    EXPECT_EQ(row[2], 21);  // one step short of 20
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[13], 0);
}

TEST(ShadeTriangle, ColumnsOfAFlatBottomTriangle) {
    TDIB8 s;
    s.SetWidth(16);
    s.SetHeight(8);
    s.Clear(0);
    s.ShadeTriangle(At(8, 1), At(4, 5), At(12, 5), 100, 100, 100);
    for (int r = 1; r < 5; ++r) {
        // Each side moves one column per row, and both end pixels belong to the span: row 1 is the
        // single column 8 and row 4 covers columns 5 to 11. Row 5, the base, stays empty.
        const int half = r - 1;
        for (int c = 0; c < 16; ++c) {
            const bool inside = c >= 8 - half && c <= 8 + half;
            EXPECT_EQ(s.GetBits()[r * 16 + c], inside ? 100 : 0) << r << "," << c;
        }
    }
}

TEST(ShadeTriangle, VertexBeyondTheStorageIsCutNotWritten) {
    TDIB8 s;
    s.SetWidth(8);
    s.SetHeight(4);
    s.Clear(7);
    // The vertices lie at rows -3 and 9 of a picture with rows 0 to 3, so the edges have to be
    // followed through rows that are not stored.
    s.ShadeTriangle(At(2, -3), At(6, 1), At(2, 9), 50, 50, 50);
    EXPECT_EQ(s.BitsSize(), 32u);  // no write outside; the visible part is drawn
    EXPECT_NE(std::count(s.GetBits(), s.GetBits() + 32, 50), 0);
}

TEST(TransMat, IdentitiesAndTranslation) {
    dib::TTransMat m;
    m.Rotate(0, 0, 0);
    m.Scale(1, 1, 1);
    // Exact comparison is possible because sin(0) is 0 and cos(0) is 1 without rounding.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.M[r][c], r == c ? 1.0f : 0.0f) << r << c;
    m.Translate(112, 112, 0);
    dib::TVertex v[2];
    dib::SetVertex(v[0], 1.5f, -2, 3, 0, 0, 1);
    dib::SetVertex(v[1], -60, 20, 0, 1, 0, 0);
    // The second argument is the index of the last vertex and not a count, so 1 covers both. The
    // same holds for the other mesh calls here, where 0 means a single element.
    m.TransformVertices(v, 1);
    EXPECT_FLOAT_EQ(v[0].TX, 113.5f);
    EXPECT_FLOAT_EQ(v[0].TY, 110);
    EXPECT_FLOAT_EQ(v[0].TZ, 3);
    EXPECT_FLOAT_EQ(v[1].TX, 52);
    EXPECT_FLOAT_EQ(v[1].TY, 132);
    m.TransformNormals(v, 1);  // normals ignore the translation
    EXPECT_FLOAT_EQ(v[0].TNZ, 1);
    EXPECT_FLOAT_EQ(v[1].TNX, 1);
    EXPECT_FLOAT_EQ(v[1].TNY, 0);
}

TEST(TransMat, RotationTableAndScale) {
    dib::TTransMat m;
    // Three different angles, one of them negative, so that mixed-up axes or a lost sign change
    // the entries.
    const float a = 0.3f, b = -0.7f, c = 1.1f;
    m.Rotate(a, b, c);
    const long double sA = std::sin((long double)a), cA = std::cos((long double)a);
    const long double sB = std::sin((long double)b), cB = std::cos((long double)b);
    const long double sC = std::sin((long double)c), cC = std::cos((long double)c);
    EXPECT_FLOAT_EQ(m.M[0][0], float(cA * cB));
    EXPECT_FLOAT_EQ(m.M[0][1], float(-sA * cC - cA * sB * sC));
    EXPECT_FLOAT_EQ(m.M[1][2], float(-cA * sC - sA * sB * cC));
    EXPECT_FLOAT_EQ(m.M[2][0], float(sB));
    EXPECT_FLOAT_EQ(m.M[2][2], float(cB * cC));
    EXPECT_EQ(m.M[3][3], 1.0f);  // column 3 untouched
    // A rotation keeps lengths.
    dib::TVertex v;
    dib::SetVertex(v, 3, 4, 12, 0, 0, 0);
    m.TransformVertices(&v, 0);
    // The length of (3, 4, 12) is 13. The tolerance allows for float rounding in the matrix and
    // the sum.
    EXPECT_NEAR(std::sqrt(v.TX * v.TX + v.TY * v.TY + v.TZ * v.TZ), 13, 1e-4);
    m.Scale(2, 3, 4);
    // Scale works on top of the rotation already held and multiplies by column: the three factors
    // appear side by side in row 2.
    EXPECT_FLOAT_EQ(m.M[2][0], float(sB) * 2);
    EXPECT_FLOAT_EQ(m.M[2][1], float(cB * sC) * 3);
    EXPECT_FLOAT_EQ(m.M[2][2], float(cB * cC) * 4);
}

TEST(Mesh, FaceNormalsAndDepths) {
    dib::TVertex v[4];
    dib::SetVertex(v[0], 0, 0, 0, 0, 0, 0);
    dib::SetVertex(v[1], 1, 0, 0, 0, 0, 0);
    dib::SetVertex(v[2], 0, 1, 0, 0, 0, 0);
    dib::InitVertex(v[3], 0, 0, 0, 0, 0, 0, 7, 9);
    EXPECT_EQ(v[3].Spare1, 7);
    EXPECT_EQ(v[3].Spare2, 9);
    EXPECT_EQ(v[3].W, 1.0f);
    dib::TFace f[2];
    dib::MakeFace(v[0], v[1], v[2], f[0]);  // n = b x a with a = x, b = y: -z
    EXPECT_FLOAT_EQ(f[0].NX, 0);
    EXPECT_FLOAT_EQ(f[0].NY, 0);
    EXPECT_FLOAT_EQ(f[0].NZ, -1);
    dib::MakeFace(v[0], v[3], v[1], f[1]);  // two equal vertices
    // With two equal vertices the cross product has length zero. The normal must come out as plain
    // zeros; dividing by that length would give NaN, which fails these comparisons.
    EXPECT_EQ(f[1].NX, 0);
    EXPECT_EQ(f[1].NY, 0);
    EXPECT_EQ(f[1].NZ, 0);
    // The depths are set after MakeFace and still count, so a face refers to its vertices and
    // these must outlive it. Depth is the sum of the three TZ values, 1 + 2.5 - 0.5 = 3, and not
    // their mean.
    v[0].TZ = 1, v[1].TZ = 2.5f, v[2].TZ = -0.5f;
    dib::FaceDepths(f, 0);
    EXPECT_FLOAT_EQ(f[0].Depth, 3);
}

namespace {

// Record receives nothing but the face, so the order of calls is kept here. It must be cleared
// before each DrawFaces whose result is checked.
std::vector<float> drawn;
void Record(dib::TFace& F) {
    drawn.push_back(F.Depth);
}

}  // namespace

TEST(Mesh, DrawFacesBackToFrontVisibleOnly) {
    dib::TVertex v;
    dib::SetVertex(v, 0, 0, 0, 0, 0, 1);
    // Faces 2 and 6, with depths 9 and 7, have a negative TNZ and are skipped; face 0 with exactly
    // 0 is still drawn. The other seven come out in rising depth, and the equal depths 2 and 2
    // must both appear.
    const float depths[] = {5, -3, 9, 0, 2, 2, 7, -8, 1};
    const float tnz[] = {0, 0.5f, -0.1f, 1, 0.2f, 0.3f, -1, 0.9f, 0.4f};
    dib::TFace f[9];
    for (int i = 0; i < 9; ++i) {
        dib::MakeFace(v, v, v, f[i]);
        // Depth and TNZ are written by hand after MakeFace, so that sorting and visibility are
        // tested apart from the geometry.
        f[i].Depth = depths[i];
        f[i].TNZ = tnz[i];
    }
    drawn.clear();
    dib::DrawFaces(f, 8, Record);
    EXPECT_EQ(drawn, (std::vector<float>{-8, -3, 0, 1, 2, 2, 5}));
    EXPECT_EQ(dib::VisibleFaces.Count, 7);

    for (auto& face : f) face.TNZ = -0.01f;
    drawn.clear();
    dib::DrawFaces(f, 8, Record);
    EXPECT_TRUE(drawn.empty());
    EXPECT_GE(dib::VisibleFaces.List.size(), 9u);  // the storage is kept
}
