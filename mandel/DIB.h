#pragma once
// An 8-bit indexed off-screen picture with its own 256-colour table, a 4 x 4 float transform
// and a small mesh toolkit, plus the Mandelbrot fill. Plain C++: showing a picture goes
// through a TDeviceContext that the window side provides.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dib {

// The error of this unit: a message text, nothing more.
class EDIBError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The device-independent bitmap header, field for field as the display expects it.
struct TBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 8;
    uint32_t biCompression = 0;  // uncompressed
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 256;
    uint32_t biClrImportant = 256;
};

struct TRGBQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

struct TBitmapInfo {
    TBitmapInfoHeader bmiHeader;
    TRGBQuad bmiColors[256];
};

struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

// What a picture needs of a display: a copy of an 8-bit indexed picture, and on an indexed
// display a way to make its colours current.
class TDeviceContext {
  public:
    virtual ~TDeviceContext() = default;
    // Copies Height bottom-up rows of Width bytes with top-left corner at (X, Y); returns the
    // number of scan lines copied.
    virtual int SetDIBitsToDevice(int X, int Y, const TBitmapInfo& Info, const uint8_t* Bits) = 0;
    virtual bool HasPalette() const { return false; }
    virtual int ReservedColors() const { return 0; }
    virtual TPaletteEntry SystemPaletteEntry(int Index) const;
    // Selects and realizes a palette of 256 entries.
    virtual void SelectPalette(const TPaletteEntry* Entries);
};

struct TVertex;
class TFillPool;

class TDIB8 {
  public:
    TDIB8();
    virtual ~TDIB8();
    TDIB8(const TDIB8&) = delete;
    TDIB8& operator=(const TDIB8&) = delete;

    void SetWidth(int32_t W);
    void SetHeight(int32_t H);
    void UpdateSize();
    void SetColor(int32_t Index, uint32_t Color);
    void Clear(uint8_t Index);
    int32_t Draw(TDeviceContext& DC, int32_t X, int32_t Y);
    void ApplyPalette(TDeviceContext& DC);
    void ShadeTriangle(const TVertex& V1, const TVertex& V2, const TVertex& V3, uint8_t C1,
                       uint8_t C2, uint8_t C3);
    // Draws Lines spans between two edges moving down the picture; positions carry 12 fraction
    // bits, shades 23. The edges are left where the last line moved them.
    void ShadeSpans(int32_t Lines, int32_t& Start, int32_t& StartShade, int32_t StartStep,
                    int32_t StartShadeStep, int32_t& End, int32_t& EndShade, int32_t EndStep,
                    int32_t EndShadeStep);

    const TBitmapInfo& GetHeader() const { return *Header; }
    int32_t GetWidth() const { return Width; }
    int32_t GetHeight() const { return Height; }
    uint8_t* GetBits() { return Bits.data(); }
    const uint8_t* GetBits() const { return Bits.data(); }
    // The pixel storage's size in bytes.
    size_t BitsSize() const { return Bits.size(); }

  private:
    std::unique_ptr<TBitmapInfo> Header;
    int32_t Height = 0;
    int32_t Width = 0;
    std::vector<uint8_t> Bits;
};

struct TVertex {
    float X, Y, Z;
    float W;
    float NX, NY, NZ;
    float TX, TY, TZ;
    float TNX, TNY, TNZ;
    int32_t Spare1, Spare2;
};

struct TFace {
    TVertex* V0;
    TVertex* V1;
    TVertex* V2;
    float NX, NY, NZ;
    float TNX, TNY, TNZ;
    float Depth;
};

using TFaceProc = void (*)(TFace& F);

class TTransMat {
  public:
    TTransMat() { Identity(); }
    void Identity();
    void Rotate(float A, float B, float C);
    void Translate(float X, float Y, float Z);
    void Scale(float X, float Y, float Z);
    void TransformVertices(TVertex* Vertices, int32_t Last) const;
    void TransformNormals(TVertex* Vertices, int32_t Last) const;
    void TransformFaceNormals(TFace* Faces, int32_t Last) const;

    float M[4][4];
};

void InitVertex(TVertex& V, float X, float Y, float Z, float NX, float NY, float NZ, int32_t Spare1,
                int32_t Spare2);
void SetVertex(TVertex& V, float X, float Y, float Z, float NX, float NY, float NZ);
void FaceNormal(TFace& F);
void MakeFace(TVertex& V0, TVertex& V1, TVertex& V2, TFace& F);
void FaceDepths(TFace* Faces, int32_t Last);
void DrawFaces(TFace* Faces, int32_t Last, TFaceProc Proc);

// The faces that the last DrawFaces handed on, back to front. Shared by every call.
struct TVisibleFaces {
    std::vector<TFace*> List;
    int32_t Count = 0;
};
extern TVisibleFaces VisibleFaces;

// Fills every pixel of Surface with 110 minus the iterations left of 100 for the point it
// shows: rows bottom-up from Y1, columns from X1, both running sums in 80-bit precision.
// On the calling thread alone, or shared with the threads of Pool.
void MandelFill(TDIB8& Surface, double X1, double Y1, double X2, double Y2);
void MandelFill(TFillPool& Pool, TDIB8& Surface, double X1, double Y1, double X2, double Y2);
// The straightforward per-pixel loop. MandelFill gives the same byte for every pixel, faster.
void MandelFillReference(TDIB8& Surface, double X1, double Y1, double X2, double Y2);
// The value of one point, by the straightforward loop.
uint8_t MandelPoint(long double cx, long double cy);

}  // namespace dib
