// GIF files through giflib: the first frame, as an 8bppIndexed bitmap the size of the logical
// screen cut to the frames of the file (the screen reaches no further right or down than the
// farthest frame, and grows to hold a frame that lies outside it). The frame's transparent colour
// (graphic control extension) gets alpha 0 in the palette; the canvas outside the frame shows the
// transparent colour when there is one, else the background colour.
#include "image_internal.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Gdiplus::lwimg {

namespace {

struct GifSource {
  const BYTE* data;
  size_t size;
  size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (length <= 0) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(length), src->size - src->pos);
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    if (gif) DGifCloseFile(gif, nullptr);
  }
};

// The extent of the frames: the right and bottom edges farthest out of every frame whose
// descriptor is whole, walking the blocks without decoding them. False when there is none.
bool FramesExtent(const BYTE* data, size_t size, uint32_t* right, uint32_t* bottom) {
  if (size < 13) return false;
  const auto le16 = [data](size_t at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
  size_t at = 13;
  if (data[10] & 0x80) at += 3 * (size_t(2) << (data[10] & 7));
  uint32_t r = 0, b = 0;
  bool any = false;
  // Sub-blocks up to their terminator; false when the data ends first.
  const auto skipBlocks = [&]() {
    while (at < size) {
      const size_t n = data[at];
      at += 1 + n;
      if (n == 0) return true;
    }
    return false;
  };
  while (at < size) {
    const BYTE type = data[at++];
    if (type == 0x21) {
      if (at >= size) break;
      ++at;  // label
      if (!skipBlocks()) break;
    } else if (type == 0x2C) {
      if (at + 9 > size) break;
      const uint32_t left = le16(at), top = le16(at + 2), w = le16(at + 4), h = le16(at + 6);
      const BYTE flags = data[at + 8];
      at += 9;
      if (w > 0 && h > 0) {
        r = std::max(r, left + w);
        b = std::max(b, top + h);
        any = true;
      }
      if (flags & 0x80) at += 3 * (size_t(2) << (flags & 7));
      ++at;  // LZW code size
      if (!skipBlocks()) break;
    } else {
      break;  // the trailer, or bytes that are no block
    }
  }
  *right = r;
  *bottom = b;
  return any;
}

}  // namespace

bool PeekGifSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  uint32_t right = 0, bottom = 0;
  if (FramesExtent(data, size, &right, &bottom)) {
    *width = right;
    *height = bottom;
    return true;
  }
  if (size < 10) return false;
  // No whole frame (a file cut short, or a header alone): the size the screen declares.
  *width = uint32_t(data[6]) | uint32_t(data[7]) << 8;
  *height = uint32_t(data[8]) | uint32_t(data[9]) << 8;
  return true;
}

Status DecodeGif(const BYTE* data, size_t size, Image::LwPixels& px) {
  GifSource src{data, size, 0};
  int error = 0;
  GifCloser closer{DGifOpen(&src, GifRead, &error)};
  GifFileType* gif = closer.gif;
  if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? OutOfMemory : GenericError;

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return GenericError;
    if (type == TERMINATE_RECORD_TYPE) return GenericError;  // no frame at all
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return GenericError;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return GenericError;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return GenericError;
    break;
  }

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return GenericError;
  uint32_t right = 0, bottom = 0;
  if (!FramesExtent(data, size, &right, &bottom)) return GenericError;
  const int64_t canvasW = right, canvasH = bottom;
  if (int64_t(frame.Left) + frame.Width > canvasW || int64_t(frame.Top) + frame.Height > canvasH)
    return GenericError;  // the walk and the library disagree on the first frame
  if (!WithinDecodeBudget(uint64_t(canvasW), uint64_t(canvasH)) ||
      !PlausibleSize(uint64_t(canvasW) * uint64_t(canvasH), size))
    return OutOfMemory;
  if (!Allocate(px, static_cast<INT>(canvasW), static_cast<INT>(canvasH), PixelFormat8bppIndexed)) return OutOfMemory;

  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (map && map->Colors && map->ColorCount > 0) {
    px.palette.assign(256, 0xFF000000);
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
      px.palette[i] = Color::MakeARGB(255, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    px.paletteFlags = 0;
  }
  if (transparent >= 0) {
    px.palette[transparent] &= 0x00FFFFFF;
    px.paletteFlags |= PaletteFlagsHasAlpha;
  }
  const BYTE fill = BYTE(transparent >= 0 ? transparent : gif->SBackGroundColor);
  for (INT y = 0; y < px.height; ++y) std::memset(px.Row(y), fill, static_cast<size_t>(px.width));

  std::vector<GifPixelType> line;
  try {
    line.resize(static_cast<size_t>(frame.Width));
  } catch (const std::bad_alloc&) {
    px = Image::LwPixels();
    return OutOfMemory;
  }
  auto readLine = [&](int row) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    std::memcpy(px.Row(frame.Top + row) + frame.Left, line.data(), line.size());
    return true;
  };
  bool ok = true;
  if (frame.Interlace) {
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4 && ok; ++pass)
      for (int row = kStart[pass]; row < frame.Height && ok; row += kStep[pass]) ok = readLine(row);
  } else {
    for (int row = 0; row < frame.Height && ok; ++row) ok = readLine(row);
  }
  if (!ok) {
    px = Image::LwPixels();
    return GenericError;
  }
  px.extraFlags |= ImageFlagsReadOnly | ImageFlagsHasRealPixelSize;
  px.rawFormat = ImageFormatGIF;
  return Ok;
}

}  // namespace Gdiplus::lwimg
