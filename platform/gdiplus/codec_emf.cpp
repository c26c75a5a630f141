// Enhanced metafiles (EMF) through libemf2svg and librsvg: the records, once checked to lie
// within the file and within themselves, are turned into an SVG drawing, which librsvg draws with cairo straight into the picture's rows (32bppPARGB is cairo's
// own layout). The picture has the metafile's own size and resolution: its frame (hundredths of
// a millimetre) at the resolution of the device it was recorded for.
#include "image_internal.h"

#include <GdiplusDecoders.h>

#include <dlfcn.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Gdiplus::lwimg {

namespace {

uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t Int32(const BYTE* p) { return static_cast<int32_t>(Le32(p)); }

constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrEof = 14;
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

// libemf2svg, loaded on first use and kept out of the global symbol scope: libUEMF, which it
// brings along, exports functions named as libwmf's (wmf_free, ...), which libwmf must not be
// handed.
struct Converter {
  decltype(&emf2svg) convert = nullptr;
  decltype(&U_emf_record_safe) recordSafe = nullptr;
};

const Converter& Emf2Svg() {
  static const Converter converter = [] {
    Converter c;
    if (void* library = dlopen("libemf2svg.so.1", RTLD_NOW | RTLD_LOCAL)) {
      c.convert = reinterpret_cast<decltype(&emf2svg)>(dlsym(library, "emf2svg"));
      c.recordSafe = reinterpret_cast<decltype(&U_emf_record_safe)>(dlsym(library, "U_emf_record_safe"));
      if (!c.convert || !c.recordSafe) c = Converter();
    }
    return c;
  }();
  return converter;
}

// How many bytes of the file the converter may be given: up to the end of the end-of-file
// record, every record before it whole (8 bytes or more, in whole words) and consistent within
// itself (libUEMF's checks of counts and offsets), and the header's description and pixel format
// within the header. 0 when the records are not so.
size_t SafeLength(const BYTE* data, size_t size, const Converter& converter) {
  const uint32_t header = Le32(data + 4);
  const auto within = [header](uint32_t offset, uint64_t bytes, uint32_t after) {
    return bytes == 0 || (offset >= after && offset <= header && bytes <= header - offset);
  };
  if (!within(Le32(data + 64), uint64_t(Le32(data + 60)) * 2, 88)) return 0;
  if (header >= 100 && !within(Le32(data + 92), Le32(data + 88), 100)) return 0;
  size_t at = 0;
  while (size - at >= 8) {
    const uint32_t length = Le32(data + at + 4);
    if (length < 8 || length % 4 != 0 || length > size - at) return 0;
    if (!converter.recordSafe(reinterpret_cast<const char*>(data + at))) return 0;
    at += length;
    if (Le32(data + at - length) == kEmrEof) return at;
  }
  return 0;  // no end-of-file record
}

// libemf2svg keeps state of its own between calls; one picture at a time.
std::mutex g_emfLock;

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
  const Converter& converter = Emf2Svg();
  if (!converter.convert) return UnknownImageFormat;  // the library is not there
  const size_t length = SafeLength(data, size, converter);
  if (length == 0) return GenericError;
  std::vector<char> copy;
  try {
    copy.assign(data, data + length);  // the converter takes memory it may write
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  // No description (or pixel format) has no place either: the converter reads a description at
  // any offset it is given, an empty one up to the first zero it meets, past the file if need be.
  const auto noPlaceWithoutSize = [&](size_t countAt, size_t offsetAt) {
    if (offsetAt + 4 <= Le32(data + 4) && Le32(data + countAt) == 0) std::memset(copy.data() + offsetAt, 0, 4);
  };
  noPlaceWithoutSize(60, 64);
  noPlaceWithoutSize(88, 92);
  char* svg = nullptr;
  size_t svgLength = 0;
  {
    std::lock_guard<std::mutex> lock(g_emfLock);
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false;  // dual files are drawn from their plain records
    options.svgDelimiter = true;
    options.imgWidth = s.width;
    options.imgHeight = s.height;
    if (!converter.convert(copy.data(), copy.size(), &svg, &svgLength, &options) || !svg) {
      std::free(svg);
      return GenericError;
    }
  }
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), svgLength, &error);
  std::free(svg);
  if (!handle) {
    if (error) g_error_free(error);
    return GenericError;
  }
  Status status = GenericError;
  if (Allocate(px, static_cast<INT>(s.width), static_cast<INT>(s.height), PixelFormat32bppPARGB)) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(px.scan0, CAIRO_FORMAT_ARGB32, px.width, px.height,
                                                                   px.stride);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, double(s.width), double(s.height)};
    if (rsvg_handle_render_document(handle, cr, &viewport, &error)) status = Ok;
    if (error) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  } else {
    status = OutOfMemory;
  }
  g_object_unref(handle);
  if (status != Ok) {
    px = Image::LwPixels();
    return status;
  }
  px.dpiX = static_cast<REAL>(s.dpiX);
  px.dpiY = static_cast<REAL>(s.dpiY);
  px.extraFlags |= ImageFlagsReadOnly | ImageFlagsHasRealDPI | ImageFlagsHasRealPixelSize;
  px.rawFormat = ImageFormatEMF;
  return Ok;
}

}  // namespace Gdiplus::lwimg
