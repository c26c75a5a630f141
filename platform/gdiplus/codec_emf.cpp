// Enhanced metafiles (EMF): the signature, the size the header declares, and the decoder, which
// plays the records with our own player (metafile_emf.cpp) into the picture's rows. The picture
// has the metafile's own size and resolution: its frame (hundredths of a millimetre) at the
// resolution of the device it was recorded for.
#include "image_internal.h"
#include "metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus::lwimg {

namespace {

uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t Int32(const BYTE* p) { return static_cast<int32_t>(Le32(p)); }

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

struct EmfSize {
  uint32_t width, height;
  double dpiX, dpiY;
};

// The size in pixels and the resolution the header gives: the frame at the reference device's
// dots per inch (96 when the header names no device), or the bounds when the frame is empty.
bool ReadSize(const BYTE* data, size_t size, EmfSize& out) {
  if (!IsEmf(data, size) || size < 88) return false;
  const int32_t dev[2] = {Int32(data + 72), Int32(data + 76)}, mm[2] = {Int32(data + 80), Int32(data + 84)};
  double dpi[2] = {96.0, 96.0};
  for (int i = 0; i < 2; ++i)
    if (dev[i] > 0 && mm[i] > 0) dpi[i] = std::clamp(dev[i] * 25.4 / mm[i], 1.0, 10000.0);
  // Bounds (device pixels, inclusive) at 8, frame (hundredths of a millimetre) at 24.
  const double bounds[2] = {double(Int32(data + 16)) - Int32(data + 8) + 1, double(Int32(data + 20)) - Int32(data + 12) + 1};
  const double frame[2] = {double(Int32(data + 32)) - Int32(data + 24), double(Int32(data + 36)) - Int32(data + 28)};
  double pixels[2];
  for (int i = 0; i < 2; ++i) {
    pixels[i] = frame[i] > 0 ? frame[i] / 2540.0 * dpi[i] : bounds[i];
    if (!(pixels[i] >= 0.5) || pixels[i] > 1e9) return false;
  }
  out.width = static_cast<uint32_t>(std::lround(pixels[0]));
  out.height = static_cast<uint32_t>(std::lround(pixels[1]));
  out.dpiX = dpi[0];
  out.dpiY = dpi[1];
  return true;
}

}  // namespace

bool IsEmf(const BYTE* data, size_t size) {
  return size >= 44 && Le32(data) == kEmrHeader && Le32(data + 40) == kEmfSignature && Le32(data + 4) >= 88 &&
         Le32(data + 4) <= size;
}

bool PeekEmfSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  EmfSize s{};
  if (!ReadSize(data, size, s)) return false;
  *width = s.width;
  *height = s.height;
  return true;
}

Status DecodeEmf(const BYTE* data, size_t size, Image::LwPixels& px) {
  EmfSize s{};
  if (!ReadSize(data, size, s)) return GenericError;
  if (!WithinDecodeBudget(s.width, s.height)) return OutOfMemory;
  lwmeta::Refusal refusal = lwmeta::Refusal::None;
  const Status status = lwmeta::PlayEmf(data, size, px, &refusal);
  if (status == OutOfMemory && refusal != lwmeta::Refusal::None)
    px.refusal = refusal == lwmeta::Refusal::TooLarge ? LwImageRefusal::TooLarge : LwImageRefusal::TooComplex;
  return status;
}

}  // namespace Gdiplus::lwimg
