// The picture formats the toolkit's image handlers read and the GDI+ layer does not: PCX, TGA,
// Windows icons, cursors and animated cursors. Lent to the GDI+ layer when this library loads.
#include <cstring>
#include <mutex>
#include <vector>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <afxdlgs.h>
#include <gdiplus/GdiplusDecoders.h>

namespace {

using Gdiplus::ARGB;

// Largest picture taken from these formats: the GDI+ layer's decoding budget (which it checks
// against the header's size before asking for the picture).
constexpr uint64_t kMaxPixels = Gdiplus::LwMaxDecodedPixels;

uint32_t Le16(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

enum class Kind { None, Pcx, Tga, Ico, Cur, Ani };

// A TGA file has no signature: its header must describe a picture the handler reads, and the
// header's sizes must fit the file.
bool LooksLikeTga(const BYTE* d, size_t size) {
  if (size < 18) return false;
  const BYTE idLength = d[0], mapType = d[1], type = d[2], depth = d[16];
  if (mapType > 1) return false;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if ((type == 1 || type == 9) != (mapType == 1)) return false;
  if (Le16(d + 12) == 0 || Le16(d + 14) == 0) return false;
  const uint64_t mapBytes = mapType ? uint64_t(Le16(d + 5)) * ((d[7] + 7u) / 8u) : 0;
  return 18u + idLength + mapBytes <= size;
}

Kind KindOf(const BYTE* d, size_t size) {
  if (size >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] == 1 && (d[3] == 1 || d[3] == 8)) return Kind::Pcx;
  if (size >= 22 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0 && Le16(d + 4) > 0) return Kind::Ico;
  if (size >= 22 && d[0] == 0 && d[1] == 0 && d[2] == 2 && d[3] == 0 && Le16(d + 4) > 0) return Kind::Cur;
  if (size >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "ACON", 4) == 0) return Kind::Ani;
  if (LooksLikeTga(d, size)) return Kind::Tga;
  return Kind::None;
}

// The picture's size as its header gives it: PCX and TGA; of an icon or cursor file its largest
// picture (at most 256 x 256). False for animated cursors and damaged headers.
bool HeaderSize(Kind kind, const BYTE* d, size_t size, uint32_t* width, uint32_t* height) {
  uint32_t w = 0, h = 0;
  if (kind == Kind::Pcx) {
    const uint32_t x0 = Le16(d + 4), y0 = Le16(d + 6), x1 = Le16(d + 8), y1 = Le16(d + 10);
    if (x1 < x0 || y1 < y0) return false;
    w = x1 - x0 + 1;
    h = y1 - y0 + 1;
  } else if (kind == Kind::Tga) {
    w = Le16(d + 12);
    h = Le16(d + 14);
  } else if (kind == Kind::Ico || kind == Kind::Cur) {
    const size_t count = Le16(d + 4);
    for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= size; ++i) {
      const uint32_t ew = d[6 + 16 * i] ? d[6 + 16 * i] : 256u, eh = d[7 + 16 * i] ? d[7 + 16 * i] : 256u;
      if (uint64_t(ew) * eh > uint64_t(w) * h) {
        w = ew;
        h = eh;
      }
    }
  }
  if (w == 0 || h == 0) return false;
  *width = w;
  *height = h;
  return true;
}

// Whether a picture of the header's size may be decoded: icons and cursors are at most
// 256 x 256; run-length data expands at most about 64 times (PCX) or 128 times (TGA).
bool SizeFits(Kind kind, const BYTE* d, size_t size) {
  if (kind != Kind::Pcx && kind != Kind::Tga) return true;
  uint32_t w = 0, h = 0;
  if (!HeaderSize(kind, d, size, &w, &h)) return false;
  return uint64_t(w) * h <= kMaxPixels && uint64_t(w) * h <= uint64_t(size) * 4096;
}

uint32_t Le32(const BYTE* p) { return Le16(p) | Le16(p + 2) << 16; }

// Whether a TGA's pixels are all in the file: the stored bytes, or the run-length packets that
// cover every pixel. The handler fills a picture cut short with black and does not say so.
bool TgaComplete(const BYTE* d, size_t size) {
  const uint64_t mapBytes = d[1] ? uint64_t(Le16(d + 5)) * ((d[7] + 7u) / 8u) : 0;
  const uint64_t start = 18u + d[0] + mapBytes;
  if (start > size) return false;
  const uint64_t bpp = (d[16] + 7u) / 8u;
  const uint64_t pixels = uint64_t(Le16(d + 12)) * Le16(d + 14);
  const BYTE type = d[2];
  if (type < 9) return pixels * bpp <= size - start;
  uint64_t at = start, covered = 0;
  while (covered < pixels) {
    if (at >= size) return false;
    const BYTE packet = d[at++];
    const uint64_t count = (packet & 0x7Fu) + 1u;
    const uint64_t bytes = packet & 0x80 ? bpp : count * bpp;
    if (bytes > size - at) return false;
    at += bytes;
    covered += count;
  }
  return true;
}

// Whether a PCX file's runs give every byte of every plane of every row (and, for 256 colours,
// leave its palette after them).
bool PcxComplete(const BYTE* d, size_t size) {
  uint32_t w = 0, h = 0;
  if (!HeaderSize(Kind::Pcx, d, size, &w, &h)) return false;
  const uint64_t planes = d[65], lineBytes = Le16(d + 66);
  if (planes == 0 || lineBytes == 0) return false;
  size_t end = size;
  if (d[3] == 8 && planes == 1) {
    if (size < 128 + 769) return false;
    end = size - 769;
    if (d[end] != 0x0C) return false;  // the palette's mark
  }
  const uint64_t needed = uint64_t(h) * planes * lineBytes;
  uint64_t got = 0;
  size_t at = 128;
  while (got < needed) {
    if (at >= end) return false;
    const BYTE b = d[at++];
    if ((b & 0xC0) == 0xC0) {
      if (at >= end) return false;
      ++at;
      got += b & 0x3Fu;
    } else {
      ++got;
    }
  }
  return true;
}

// Whether every picture an icon or cursor directory lists is in the file whole: its bytes within
// the file and, for a bitmap picture, its palette, colour rows and mask rows within its bytes.
bool IconComplete(const BYTE* d, size_t size) {
  if (size < 6) return false;
  const size_t count = Le16(d + 4);
  if (count == 0 || 6 + 16 * count > size) return false;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* e = d + 6 + 16 * i;
    const uint64_t bytes = Le32(e + 8), offset = Le32(e + 12);
    if (offset > size || bytes > size - offset || bytes < 8) return false;
    const BYTE* r = d + offset;
    static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(r, kPng, 8) == 0) continue;  // the PNG reader tells a cut picture itself
    if (bytes < 40) return false;
    const uint64_t header = Le32(r);
    const auto width = static_cast<int32_t>(Le32(r + 4)), height = static_cast<int32_t>(Le32(r + 8));
    const uint64_t bits = Le16(r + 14), used = Le32(r + 32);
    if (header < 40 || width <= 0 || height <= 0 || bits == 0 || bits > 32) return false;
    const uint64_t rows = uint64_t(height) / 2;  // the colour rows, then the mask rows
    const uint64_t colours = bits <= 8 ? (used && used < (1u << bits) ? used : (1u << bits)) : 0;
    const uint64_t colourRows = (uint64_t(width) * bits + 31) / 32 * 4 * rows;
    const uint64_t maskRows = bits == 32 ? 0 : (uint64_t(width) + 31) / 32 * 4 * rows;
    if (header + colours * 4 + colourRows + maskRows > bytes) return false;
  }
  return true;
}

// Whether an animated cursor's chunks all lie within the file and each of its icons is whole.
bool RiffComplete(const BYTE* d, size_t begin, size_t end, int depth) {
  size_t at = begin;
  while (at < end) {
    if (end - at < 8) return false;
    const size_t length = Le32(d + at + 4), body = at + 8;
    if (length > end - body) return false;
    if (std::memcmp(d + at, "LIST", 4) == 0) {
      if (length < 4 || depth >= 4 || !RiffComplete(d, body + 4, body + length, depth + 1)) return false;
    } else if (std::memcmp(d + at, "icon", 4) == 0) {
      if (!IconComplete(d + body, length)) return false;
    }
    at = body + length + (length & 1);
  }
  return true;
}

bool AniComplete(const BYTE* d, size_t size) {
  const size_t length = Le32(d + 4);
  return length >= 4 && length <= size - 8 && RiffComplete(d, 12, 8 + length, 0);
}

// Whether the file holds all the pixels its headers promise: the handlers read what is there
// and fill the rest without a word, so a cut file is refused here as damaged.
bool PixelsComplete(Kind kind, const BYTE* d, size_t size) {
  switch (kind) {
    case Kind::Tga: return TgaComplete(d, size);
    case Kind::Pcx: return PcxComplete(d, size);
    case Kind::Ico:
    case Kind::Cur: return IconComplete(d, size);
    case Kind::Ani: return AniComplete(d, size);
    default: return false;
  }
}

wxBitmapType HandlerType(Kind kind) {
  switch (kind) {
    case Kind::Pcx: return wxBITMAP_TYPE_PCX;
    case Kind::Tga: return wxBITMAP_TYPE_TGA;
    case Kind::Ico: return wxBITMAP_TYPE_ICO;
    case Kind::Cur: return wxBITMAP_TYPE_CUR;
    case Kind::Ani: return wxBITMAP_TYPE_ANI;
    default: return wxBITMAP_TYPE_INVALID;
  }
}

void AddHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PCX)) wxImage::AddHandler(new wxPCXHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_TGA)) wxImage::AddHandler(new wxTGAHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_CUR)) wxImage::AddHandler(new wxCURHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ANI)) wxImage::AddHandler(new wxANIHandler);
  });
}

bool Recognise(const BYTE* data, size_t size) { return data && KindOf(data, size) != Kind::None; }

bool Size(const BYTE* data, size_t size, UINT* width, UINT* height) {
  uint32_t w = 0, h = 0;
  if (!data || !HeaderSize(KindOf(data, size), data, size, &w, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

bool Decode(const BYTE* data, size_t size, INT* width, INT* height, std::vector<ARGB>* pixels) {
  const Kind kind = data ? KindOf(data, size) : Kind::None;
  if (kind == Kind::None || !SizeFits(kind, data, size) || !PixelsComplete(kind, data, size)) return false;
  AddHandlers();
  wxLogNull quiet;  // a damaged file is answered by the failed decode, not a log window
  wxMemoryInputStream in(data, size);
  wxImage image;
  // Icons: the handler picks the largest picture of the file.
  if (!image.LoadFile(in, HandlerType(kind), -1) || !image.IsOk()) return false;
  // A TGA's descriptor tells where its first stored pixel lies: the handler honours bit 5 (top or
  // bottom row first) but not bit 4 (right to left), which is done here.
  if (kind == Kind::Tga && (data[17] & 0x10)) image = image.Mirror(true);
  const int w = image.GetWidth(), h = image.GetHeight();
  if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > kMaxPixels) return false;
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();  // the mask colour becomes clear
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  try {
    pixels->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < pixels->size(); ++i) {
    const ARGB a = alpha ? alpha[i] : 255u;
    (*pixels)[i] = a << 24 | ARGB(rgb[3 * i]) << 16 | ARGB(rgb[3 * i + 1]) << 8 | ARGB(rgb[3 * i + 2]);
  }
  *width = w;
  *height = h;
  return true;
}

struct Registrar {
  Registrar() { lwmfc::RegisterToolkitImageDecoders(); }
} g_registrar;

}  // namespace

void lwmfc::RegisterToolkitImageDecoders() {
  Gdiplus::LwImageDecoder decoder;
  decoder.pfnRecognise = &Recognise;
  decoder.pfnDecode = &Decode;
  decoder.pfnSize = &Size;
  Gdiplus::LwRegisterImageDecoder(decoder);
}
