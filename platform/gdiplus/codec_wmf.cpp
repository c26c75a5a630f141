// Windows metafiles (WMF) through libwmf: the metafile is played into a picture of its own size
// at 96 dots per inch, the program's screen resolution (a placeable metafile gives its size in
// its header; for another one libwmf measures the drawing) on white. libwmf's drawing device
// hands the picture over as a PNG file, read by the layer's own PNG decoder.
#include "image_internal.h"

#include <GdiplusDecoders.h>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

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

// The PNG file libwmf writes, gathered in memory.
int Gather(void* context, char* buffer, int length) {
  auto* out = static_cast<std::vector<BYTE>*>(context);
  if (length <= 0) return 0;
  try {
    out->insert(out->end(), reinterpret_cast<BYTE*>(buffer), reinterpret_cast<BYTE*>(buffer) + length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

// Pens no wider than an eighth of the drawing (the largest extent of its window, else of its
// frame): libwmf's time for a wide line grows with the square of its width and more (a pen of
// 65,535 units on a drawing 1,440 wide took it most of a minute, one of 1,440 a quarter of one),
// while a line that wide already covers most of what it outlines. `records` is the metafile from
// its standard header on, changed in place.
void LimitPenWidths(BYTE* records, size_t size, uint32_t frameExtent) {
  constexpr uint32_t kCreatePenIndirect = 0x02FA, kSetWindowExt = 0x020C;
  const size_t first = size_t(Le16(records + 2)) * 2;  // the header's own length
  auto each = [&](auto&& visit) {
    for (size_t at = first; at + 6 <= size;) {
      const uint64_t length = uint64_t(Le32(records + at)) * 2;
      const uint32_t function = Le16(records + at + 4);
      if (length < 6 || length > size - at || function == 0) return;
      visit(function, records + at + 6, size_t(length - 6));
      at += size_t(length);
    }
  };
  uint32_t windowExtent = 0;
  each([&](uint32_t function, BYTE* params, size_t n) {
    if (function == kSetWindowExt && n >= 4)
      windowExtent = std::max({windowExtent, uint32_t(std::abs(int(static_cast<int16_t>(Le16(params))))),
                               uint32_t(std::abs(int(static_cast<int16_t>(Le16(params + 2)))))});
  });
  const uint32_t limit = std::max<uint32_t>((windowExtent ? windowExtent : frameExtent) / 8, 1);
  each([&](uint32_t function, BYTE* params, size_t n) {
    if (function != kCreatePenIndirect || n < 6) return;
    for (BYTE* w : {params + 2, params + 4})  // the width's x and y, after the style
      if (Le16(w) > limit) {
        w[0] = BYTE(limit & 0xFF);
        w[1] = BYTE(limit >> 8);
      }
  });
}

// libwmf keeps font state that is not meant to be shared between threads.
std::mutex g_wmfLock;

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
  if (!IsWmf(data, size) || size > 0x7FFFFFFF) return GenericError;
  // libwmf sizes its record buffer by the header's largest record: that must fit the file.
  const size_t header = Le32(data) == kPlaceableKey ? 22 : 0;
  const uint64_t largestRecord = uint64_t(Le32(data + header + 12)) * 2;
  if (largestRecord < 6 || largestRecord > size - header) return GenericError;
  std::vector<BYTE> copy, png;
  try {
    copy.assign(data, data + size);  // libwmf reads from memory it may write
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  const auto coordinate = [&](size_t at) { return int(static_cast<int16_t>(Le16(data + at))); };
  const uint32_t frameExtent =
      header ? uint32_t(std::max(std::abs(coordinate(10) - coordinate(6)), std::abs(coordinate(12) - coordinate(8)))) : 0;
  LimitPenWidths(copy.data() + header, copy.size() - header, frameExtent);
  std::lock_guard<std::mutex> lock(g_wmfLock);
  wmfAPI_Options options;
  std::memset(&options, 0, sizeof(options));
  options.function = wmf_gd_function;
  wmfAPI* api = nullptr;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api) wmf_api_destroy(api);
    return OutOfMemory;
  }
  Status status = GenericError;
  wmfD_Rect bbox{};
  unsigned int w = 0, h = 0;
  wmf_gd_t* device = WMF_GD_GetData(api);
  if ((device->flags & WMF_GD_SUPPORTS_PNG) &&
      wmf_mem_open(api, copy.data(), static_cast<long>(copy.size())) == wmf_E_None) {
    // A placeable metafile is a picture of its frame's size, drawn to that frame: a picture sized
    // by what libwmf measures but drawn to the frame magnifies the drawing by their ratio (a frame
    // of a few units around a drawing of thousands made lines millions of pixels long).
    UINT frameW = 0, frameH = 0;
    const bool framed = PeekWmfSize(data, size, &frameW, &frameH);
    if (wmf_scan(api, 0, &bbox) == wmf_E_None && wmf_display_size(api, &w, &h, kScreenDpi, kScreenDpi) == wmf_E_None &&
        w > 0 && h > 0) {
      if (framed) {
        w = std::max<UINT>(frameW, 1);
        h = std::max<UINT>(frameH, 1);
      }
      if (!WithinDecodeBudget(w, h)) {
        status = OutOfMemory;
      } else {
        // A placeable metafile shows its frame, margins included (libwmf's scan measures only
        // what is drawn; its units are points).
        if (Le32(data) == kPlaceableKey && Le16(data + 14) != 0) {
          const double toPoints = 72.0 / Le16(data + 14);
          const auto corner = [&](size_t at) { return float(static_cast<int16_t>(Le16(data + at)) * toPoints); };
          bbox.TL.x = std::min(corner(6), corner(10));
          bbox.BR.x = std::max(corner(6), corner(10));
          bbox.TL.y = std::min(corner(8), corner(12));
          bbox.BR.y = std::max(corner(8), corner(12));
        }
        device->type = wmf_gd_png;
        device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;  // through the sink below
        device->bbox = bbox;
        device->width = w;
        device->height = h;
        device->sink.context = &png;
        device->sink.function = Gather;
        if (wmf_play(api, 0, &bbox) == wmf_E_None) status = Ok;
      }
    }
    wmf_mem_close(api);
  }
  wmf_api_destroy(api);
  if (status != Ok) return status;
  status = png.empty() ? GenericError : DecodePng(png.data(), png.size(), px);
  if (status != Ok) return status;
  px.dpiX = px.dpiY = static_cast<REAL>(kScreenDpi);
  px.extraFlags |= ImageFlagsHasRealDPI;
  px.rawFormat = ImageFormatWMF;
  return Ok;
}

}  // namespace Gdiplus::lwimg
