// TIFF files through libtiff: the first image of the file, in any of the colour spaces and
// compressions libtiff reads, as 32-bit ARGB.
#include "image_internal.h"

#include <tiffio.h>

#include <GdiplusDecoders.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace Gdiplus::lwimg {

namespace {

// The file's bytes as libtiff's client file.
struct MemoryFile {
  const BYTE* data;
  size_t size;
  size_t pos;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  if (n <= 0 || f->pos >= f->size) return 0;
  const size_t take = std::min(static_cast<size_t>(n), f->size - f->pos);
  std::memcpy(buf, f->data + f->pos, take);
  f->pos += take;
  return static_cast<tmsize_t>(take);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  else if (whence == SEEK_END) base = f->size;
  else if (whence != SEEK_SET) return static_cast<toff_t>(-1);
  const uint64_t to = base + off;
  if (to < base) return static_cast<toff_t>(-1);  // wrapped
  f->pos = to > f->size ? f->size : static_cast<size_t>(to);
  return f->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The library's complaints about a damaged file are answered by the failed decode, not printed.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

namespace {

// The file opened on its first picture; null when libtiff does not take it.
TIFF* OpenMemoryTiff(MemoryFile* file) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // No single buffer of the library larger than the largest picture decoded.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecodedPixels * 4));
  TIFF* tif = TIFFClientOpenExt("memory", "rm", file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

}  // namespace

bool PeekTiffSize(const BYTE* data, size_t size, UINT* width, UINT* height) {
  MemoryFile file{data, size, 0};
  TIFF* tif = OpenMemoryTiff(&file);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  const bool known = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFClose(tif);
  if (!known) return false;
  *width = w;
  *height = h;
  return true;
}

Status DecodeTiff(const BYTE* data, size_t size, Image::LwPixels& px) {
  MemoryFile file{data, size, 0};
  TIFF* tif = OpenMemoryTiff(&file);
  if (!tif) return UnknownImageFormat;
  Status status = Ok;
  uint32_t width = 0, height = 0;
  char why[1024] = {};
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
      width == 0 || height == 0) {
    status = GenericError;
  } else if (!WithinDecodeBudget(width, height) || !PlausibleSize(uint64_t(width) * height * 4, size)) {
    status = OutOfMemory;
  } else if (!TIFFRGBAImageOK(tif, why)) {
    status = GenericError;
  } else if (!Allocate(px, static_cast<INT>(width), static_cast<INT>(height), PixelFormat32bppARGB)) {
    status = OutOfMemory;
  } else {
    // libtiff hands over premultiplied ABGR words, top row first when asked for, straight into
    // the picture's rows (32-bit, unpadded), which are then turned into ARGB where they lie.
    static_assert(sizeof(uint32_t) == sizeof(ARGB));
    auto* raster = reinterpret_cast<uint32_t*>(px.scan0);
    if (px.stride != static_cast<INT>(width * 4) ||
        !TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1))
      status = GenericError;
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; status == Ok && i < count; ++i) {
      const uint32_t p = raster[i];
      raster[i] = Unpremultiply((TIFFGetA(p) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p));
    }
    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (status == Ok && TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) &&
        xres > 0 && yres > 0 && xres < 100000 && yres < 100000 && unit != RESUNIT_NONE) {
      const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
      px.dpiX = xres * scale;
      px.dpiY = yres * scale;
    }
  }
  TIFFClose(tif);
  if (status != Ok) px = Image::LwPixels();
  else px.rawFormat = ImageFormatTIFF;
  return status;
}

}  // namespace Gdiplus::lwimg
