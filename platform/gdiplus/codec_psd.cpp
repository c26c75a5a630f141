// Photoshop files: our own reader of the composited picture that a PSD file keeps after its
// layers (the layers themselves are not read). Bitmap, grey, duotone (as grey), indexed, RGB
// and CMYK pictures of 1 (bitmap only), 8 or 16 bits per channel, raw or PackBits-compressed, as
// 32bppARGB. A channel after the colour channels is the picture's alpha; Photoshop mattes the
// composite against white where it is partly clear, and that matte is taken out again. The
// resolution comes from the file's resolution resource.
#include "image_internal.h"

#include <GdiplusDecoders.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Gdiplus::lwimg {

namespace {

uint32_t Be16(const BYTE* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const BYTE* p) { return Be16(p) << 16 | Be16(p + 2); }

enum Mode { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4, kDuotone = 8 };

struct Header {
  uint32_t channels, height, width, depth, mode;
};

bool ReadHeader(const BYTE* data, size_t size, Header& h) {
  if (!IsPsd(data, size) || size < 26) return false;
  h.channels = Be16(data + 12);
  h.height = Be32(data + 14);
  h.width = Be32(data + 18);
  h.depth = Be16(data + 22);
  h.mode = Be16(data + 24);
  return true;
}

// Colour channels of a mode (the channels after them: alpha first).
uint32_t ColourChannels(uint32_t mode) {
  switch (mode) {
    case kRgb: return 3;
    case kCmyk: return 4;
    default: return 1;
  }
}

// One section of a length and its bytes; false when it runs past the end.
bool SkipSection(const BYTE* data, size_t size, size_t& at, const BYTE** body, uint32_t* length) {
  if (size - at < 4) return false;
  const uint32_t n = Be32(data + at);
  at += 4;
  if (n > size - at) return false;
  *body = data + at;
  *length = n;
  at += n;
  return true;
}

// The resolution resource (0x03ED): horizontal and vertical dots per inch, 16.16 fixed.
void ReadResolution(const BYTE* p, uint32_t n, Image::LwPixels& px) {
  size_t at = 0;
  while (at + 8 <= n && std::memcmp(p + at, "8BIM", 4) == 0) {
    const uint32_t id = Be16(p + at + 4);
    size_t name = 1 + size_t(p[at + 6]);
    name += name & 1;
    at += 6 + name;
    if (at + 4 > n) return;
    const size_t length = Be32(p + at);
    at += 4;
    if (length > n - at) return;
    if (id == 0x03ED && length >= 16) {
      const double x = Be32(p + at) / 65536.0, y = Be32(p + at + 8) / 65536.0;
      if (x >= 1 && y >= 1 && x < 100000 && y < 100000) {
        px.dpiX = static_cast<REAL>(x);
        px.dpiY = static_cast<REAL>(y);
        px.extraFlags |= ImageFlagsHasRealDPI;
      }
      return;
    }
    at += length + (length & 1);
  }
}

// PackBits runs into exactly `out.size()` bytes; false when the data does not fill them.
bool UnpackBits(const BYTE* in, size_t n, std::vector<BYTE>& out) {
  size_t i = 0, o = 0;
  while (i < n && o < out.size()) {
    const int c = static_cast<signed char>(in[i++]);
    if (c >= 0) {
      const size_t count = size_t(c) + 1;
      if (count > n - i || count > out.size() - o) return false;
      std::memcpy(out.data() + o, in + i, count);
      i += count;
      o += count;
    } else if (c != -128) {
      const size_t count = size_t(1 - c);
      if (i >= n || count > out.size() - o) return false;
      std::memset(out.data() + o, in[i++], count);
      o += count;
    }
  }
  return o == out.size();
}

}  // namespace

// Version 1, or 2 for a large document (PSB), which is recognised only to be refused by name.
bool IsPsd(const BYTE* data, size_t size) {
  return size >= 6 && std::memcmp(data, "8BPS", 4) == 0 && (Be16(data + 4) == 1 || Be16(data + 4) == 2);
}

namespace {
bool IsLargeDocument(const BYTE* data) { return Be16(data + 4) == 2; }
}  // namespace

bool PeekPsdSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  Header h{};
  if (!ReadHeader(data, size, h) || IsLargeDocument(data)) return false;
  *width = h.width;
  *height = h.height;
  return true;
}

Status DecodePsd(const BYTE* data, size_t size, Image::LwPixels& px) {
  if (IsPsd(data, size) && IsLargeDocument(data)) {
    // Not damaged, and not a format the user can be told is read: refused by name.
    px.refusal = LwImageRefusal::LargePhotoshop;
    return UnknownImageFormat;
  }
  Header h{};
  if (!ReadHeader(data, size, h)) return GenericError;
  const bool depthOk = h.mode == kBitmap ? h.depth == 1 : (h.depth == 8 || h.depth == 16);
  const bool modeOk = h.mode == kBitmap || h.mode == kGrey || h.mode == kDuotone || h.mode == kIndexed ||
                      h.mode == kRgb || h.mode == kCmyk;
  if (!modeOk || !depthOk || h.channels < ColourChannels(h.mode) || h.channels > 56) return GenericError;
  if (h.width == 0 || h.height == 0) return GenericError;
  if (!WithinDecodeBudget(h.width, h.height)) return OutOfMemory;

  size_t at = 26;
  const BYTE* colours = nullptr;
  const BYTE* resources = nullptr;
  const BYTE* layers = nullptr;
  uint32_t colourBytes = 0, resourceBytes = 0, layerBytes = 0;
  if (!SkipSection(data, size, at, &colours, &colourBytes) || !SkipSection(data, size, at, &resources, &resourceBytes) ||
      !SkipSection(data, size, at, &layers, &layerBytes) || size - at < 2)
    return GenericError;
  if (h.mode == kIndexed && colourBytes < 768) return GenericError;
  const uint32_t compression = Be16(data + at);
  at += 2;
  if (compression > 1) return GenericError;  // ZIP-compressed composites are not read

  const size_t rowBytes = h.depth == 1 ? (size_t(h.width) + 7) / 8 : size_t(h.width) * (h.depth / 8);
  const uint32_t used = std::min<uint32_t>(h.channels, ColourChannels(h.mode) + 1);
  const bool alpha = h.channels > ColourChannels(h.mode);
  // The row counts of the runs, or the raw planes, must be there before anything is made.
  const uint64_t rows = uint64_t(h.channels) * h.height;
  if (compression == 1 ? rows * 2 > size - at : uint64_t(used) * h.height * rowBytes > size - at) return GenericError;
  if (compression == 1 && !PlausibleSize(uint64_t(h.width) * h.height * 4, size)) return OutOfMemory;

  std::vector<BYTE> line, black;
  try {
    line.resize(rowBytes);
    if (h.mode == kCmyk) black.resize(size_t(h.width) * h.height);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  if (!Allocate(px, static_cast<INT>(h.width), static_cast<INT>(h.height), PixelFormat32bppARGB)) return OutOfMemory;
  const size_t counts = at;
  size_t runs = at + static_cast<size_t>(rows) * 2;
  for (uint32_t c = 0; c < used; ++c) {
    for (uint32_t y = 0; y < h.height; ++y) {
      if (compression == 1) {
        const size_t n = Be16(data + counts + 2 * (size_t(c) * h.height + y));
        if (n > size - runs || !UnpackBits(data + runs, n, line)) {
          px = Image::LwPixels();
          return GenericError;
        }
        runs += n;
      } else {
        std::memcpy(line.data(), data + at + (size_t(c) * h.height + y) * rowBytes, rowBytes);
      }
      BYTE* row = px.Row(static_cast<INT>(y));  // B, G, R, A in memory
      for (uint32_t x = 0; x < h.width; ++x) {
        const BYTE v = h.depth == 1 ? ((line[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255) : line[x * (h.depth / 8)];
        BYTE* p = row + 4 * size_t(x);
        const bool isAlpha = alpha && c == used - 1;
        if (isAlpha) {
          p[3] = v;
        } else if (h.mode == kRgb) {
          p[2 - c] = v;
        } else if (h.mode == kCmyk) {
          if (c == 3) black[size_t(y) * h.width + x] = v;
          else p[2 - c] = v;
        } else if (h.mode == kIndexed) {
          p[2] = colours[v];
          p[1] = colours[256 + v];
          p[0] = colours[512 + v];
        } else {
          p[0] = p[1] = p[2] = v;
        }
        if (c == 0 && !alpha) p[3] = 255;
      }
    }
  }
  // Inks to light (the stored values are 255 less the ink), and the white matte taken out.
  for (uint32_t y = 0; y < h.height; ++y) {
    BYTE* row = px.Row(static_cast<INT>(y));
    for (uint32_t x = 0; x < h.width; ++x) {
      BYTE* p = row + 4 * size_t(x);
      if (h.mode == kCmyk) {
        const uint32_t k = black[size_t(y) * h.width + x];
        for (int i = 0; i < 3; ++i) p[i] = BYTE((p[i] * k + 127) / 255);
      }
      const uint32_t a = p[3];
      if (alpha && a != 0 && a != 255) {
        for (int i = 0; i < 3; ++i) {
          const int v = (int(p[i]) * 255 - 255 * (255 - int(a)) + int(a) / 2) / int(a);
          p[i] = BYTE(std::clamp(v, 0, 255));
        }
      }
    }
  }
  ReadResolution(resources, resourceBytes, px);
  px.extraFlags |= ImageFlagsReadOnly | ImageFlagsHasRealPixelSize;
  px.rawFormat = ImageFormatOther;
  return Ok;
}

}  // namespace Gdiplus::lwimg
