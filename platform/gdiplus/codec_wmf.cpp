// Windows metafiles (WMF): recognised by their headers and played by our own record player
// (metafile_wmf.cpp) into a picture of their own size at 96 dots per inch, the program's screen
// resolution, transparent where nothing is drawn. A placeable metafile gives its size in its
// header; another one is measured by its window or by what it draws.
#include "image_internal.h"
#include "metafile_canvas.h"

#include <GdiplusDecoders.h>

#include <algorithm>
#include <cmath>

namespace Gdiplus::lwimg {

namespace {

constexpr double kScreenDpi = 96.0;

uint32_t Le16(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const BYTE* p) { return Le16(p) | Le16(p + 2) << 16; }

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// The standard metafile header at `p`: type (memory or disk), 9 words long, version 1 or 3.
bool StandardHeader(const BYTE* p, size_t left) {
  return left >= 18 && (Le16(p) == 1 || Le16(p) == 2) && Le16(p + 2) == 9 &&
         (Le16(p + 4) == 0x0300 || Le16(p + 4) == 0x0100);
}

}  // namespace

bool IsWmf(const BYTE* data, size_t size) {
  if (size >= 22 && Le32(data) == kPlaceableKey) return StandardHeader(data + 22, size - 22);
  return StandardHeader(data, size);
}

bool PeekWmfSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  if (!IsWmf(data, size) || Le32(data) != kPlaceableKey) return false;  // measured only by playing it
  const auto left = static_cast<int16_t>(Le16(data + 6)), top = static_cast<int16_t>(Le16(data + 8));
  const auto right = static_cast<int16_t>(Le16(data + 10)), bottom = static_cast<int16_t>(Le16(data + 12));
  const uint32_t inch = Le16(data + 14);
  if (inch == 0) return false;
  *width = static_cast<UINT>(std::lround(std::abs(int(right) - int(left)) * kScreenDpi / inch));
  *height = static_cast<UINT>(std::lround(std::abs(int(bottom) - int(top)) * kScreenDpi / inch));
  return true;
}

Status DecodeWmf(const BYTE* data, size_t size, Image::LwPixels& px) {
  if (!IsWmf(data, size)) return GenericError;
  lwmeta::Refusal refusal = lwmeta::Refusal::None;
  const Status status = lwmeta::PlayWmf(data, size, px, &refusal);
  if (status == OutOfMemory)
    px.refusal = refusal == lwmeta::Refusal::TooComplex ? LwImageRefusal::TooComplex : LwImageRefusal::TooLarge;
  return status;
}

}  // namespace Gdiplus::lwimg
