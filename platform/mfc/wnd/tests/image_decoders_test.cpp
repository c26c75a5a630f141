// The picture formats lent to the GDI+ layer by the toolkit's image handlers: PCX, TGA, icons,
// cursors and animated cursors read into bitmaps with their colours and transparency; cut or
// damaged files fail without reading past their end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>

#include <afxdlgs.h>
#include <gdiplus/GdiplusDecoders.h>
#include <gdiplus/gdiplus.h>

namespace {

using Bytes = std::vector<BYTE>;

// 8 x 6: red on the left half, blue on the right half.
wxImage TwoColours() {
  wxImage image(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) x < 4 ? image.SetRGB(x, y, 255, 0, 0) : image.SetRGB(x, y, 0, 0, 255);
  return image;
}

Bytes Saved(wxImage image, wxImageHandler* handler) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(handler->SaveFile(&image, out, false));
  delete handler;
  Bytes b(out.GetSize());
  out.CopyTo(b.data(), b.size());
  return b;
}

// An uncompressed 24-bit TGA, rows bottom-up, written by hand.
Bytes Tga(const wxImage& image) {
  Bytes b(18, 0);
  b[2] = 2;
  b[12] = static_cast<BYTE>(image.GetWidth());
  b[14] = static_cast<BYTE>(image.GetHeight());
  b[16] = 24;
  for (int y = image.GetHeight() - 1; y >= 0; --y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      b.push_back(image.GetBlue(x, y));
      b.push_back(image.GetGreen(x, y));
      b.push_back(image.GetRed(x, y));
    }
  return b;
}

// An animated cursor of one frame: the icon inside a RIFF "ACON" list.
Bytes Ani(const Bytes& icon) {
  auto u32 = [](Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  Bytes header;  // anih: size, frames, steps, w, h, bits, planes, rate, flags
  for (uint32_t v : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 10u, 1u}) u32(header, v);
  Bytes list = {'f', 'r', 'a', 'm', 'i', 'c', 'o', 'n'};
  u32(list, static_cast<uint32_t>(icon.size()));
  list.insert(list.end(), icon.begin(), icon.end());
  if (icon.size() % 2) list.push_back(0);
  Bytes body = {'A', 'C', 'O', 'N', 'a', 'n', 'i', 'h'};
  u32(body, static_cast<uint32_t>(header.size()));
  body.insert(body.end(), header.begin(), header.end());
  body.insert(body.end(), {'L', 'I', 'S', 'T'});
  u32(body, static_cast<uint32_t>(list.size()));
  body.insert(body.end(), list.begin(), list.end());
  Bytes riff = {'R', 'I', 'F', 'F'};
  u32(riff, static_cast<uint32_t>(body.size()));
  riff.insert(riff.end(), body.begin(), body.end());
  return riff;
}

struct Decoded {
  Gdiplus::Status status = Gdiplus::GenericError;
  int width = 0, height = 0;
  Gdiplus::ARGB left = 0, right = 0;
};

Decoded Decode(const Bytes& bytes) {
  lwmfc::RegisterToolkitImageDecoders();  // as loading the library does
  Decoded d;
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  Gdiplus::Bitmap bitmap(stream, FALSE);
  stream->Release();
  d.status = bitmap.GetLastStatus();
  if (d.status != Gdiplus::Ok) return d;
  d.width = static_cast<int>(bitmap.GetWidth());
  d.height = static_cast<int>(bitmap.GetHeight());
  Gdiplus::Color c;
  bitmap.GetPixel(1, 2, &c);
  d.left = c.GetValue();
  bitmap.GetPixel(d.width - 2, 2, &c);
  d.right = c.GetValue();
  return d;
}

TEST(ToolkitImageDecoders, ReadPcxTgaIconsCursorsAndAnimatedCursors) {
  const wxImage image = TwoColours();
  const Bytes ico = Saved(image, new wxICOHandler);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"PCX", Saved(image, new wxPCXHandler)},
      {"TGA", Tga(image)},
      {"ICO", ico},
      {"CUR", Saved(image, new wxCURHandler)},
      {"ANI", Ani(ico)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.bytes);
    ASSERT_EQ(d.status, Gdiplus::Ok);
    EXPECT_EQ(d.width, 8);
    EXPECT_EQ(d.height, 6);
    // Opaque red and blue (formats with a palette may round a colour by a few steps).
    auto near = [](Gdiplus::ARGB got, Gdiplus::ARGB want) {
      for (int shift : {0, 8, 16, 24})
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 8) return false;
      return true;
    };
    EXPECT_TRUE(near(d.left, 0xFFFF0000u)) << std::hex << d.left;
    EXPECT_TRUE(near(d.right, 0xFF0000FFu)) << std::hex << d.right;
  }
}

// A TGA's image descriptor tells where its first stored pixel lies: bit 5 at the top (else at
// the bottom), bit 4 at the right (else at the left). Each of the four orders gives the picture
// the right way round; uncompressed and run-length coded, 24 and 32 bits a pixel.
TEST(ToolkitImageDecoders, TgaRowsAndColumnsFollowTheImageDescriptor) {
  // 5 x 3, a colour a corner: red top left, green top right, blue bottom left, white bottom right.
  const Gdiplus::ARGB kTopLeft = 0xFFFF0000u, kTopRight = 0xFF00FF00u, kBottomLeft = 0xFF0000FFu,
                      kBottomRight = 0xFFFFFFFFu, kMiddle = 0xFF808080u;
  const int w = 5, h = 3;
  auto colourAt = [&](int x, int y) {
    if (y == 0 && x == 0) return kTopLeft;
    if (y == 0 && x == w - 1) return kTopRight;
    if (y == h - 1 && x == 0) return kBottomLeft;
    if (y == h - 1 && x == w - 1) return kBottomRight;
    return kMiddle;
  };
  for (const int descriptor : {0x00, 0x20, 0x10, 0x30})
    for (const int depth : {24, 32})
      for (const bool rle : {false, true}) {
        SCOPED_TRACE("descriptor " + std::to_string(descriptor) + ", " + std::to_string(depth) + " bits" +
                     (rle ? ", run-length coded" : ""));
        Bytes b(18, 0);
        b[2] = rle ? 10 : 2;
        b[12] = w;
        b[14] = h;
        b[16] = static_cast<BYTE>(depth);
        b[17] = static_cast<BYTE>(descriptor | (depth == 32 ? 8 : 0));
        const bool fromTop = descriptor & 0x20, fromRight = descriptor & 0x10;
        for (int row = 0; row < h; ++row) {
          const int y = fromTop ? row : h - 1 - row;
          for (int col = 0; col < w; ++col) {
            const int x = fromRight ? w - 1 - col : col;
            const Gdiplus::ARGB c = colourAt(x, y);
            if (rle) b.push_back(0);  // a raw packet of one pixel
            b.push_back(static_cast<BYTE>(c));
            b.push_back(static_cast<BYTE>(c >> 8));
            b.push_back(static_cast<BYTE>(c >> 16));
            if (depth == 32) b.push_back(0xFF);
          }
        }
        lwmfc::RegisterToolkitImageDecoders();
        IStream* stream = SHCreateMemStream(b.data(), static_cast<UINT>(b.size()));
        Gdiplus::Bitmap bitmap(stream, FALSE);
        stream->Release();
        ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
        ASSERT_EQ(bitmap.GetWidth(), static_cast<UINT>(w));
        ASSERT_EQ(bitmap.GetHeight(), static_cast<UINT>(h));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            EXPECT_EQ(c.GetValue(), colourAt(x, y)) << std::hex << " at " << std::dec << x << "," << y;
          }
      }
}

TEST(ToolkitImageDecoders, CutDamagedAndHugeFilesFail) {
  const wxImage image = TwoColours();
  const Bytes pcx = Saved(image, new wxPCXHandler);
  const Bytes tga = Tga(image);
  const Bytes ico = Saved(image, new wxICOHandler);
  for (const Bytes* whole : {&pcx, &tga, &ico}) {
    // Every cut is read without going past the end (the sanitizers watch); none crashes.
    for (size_t n = 0; n < whole->size(); n += 7) {
      Bytes cut(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(n));
      Decode(cut);
    }
  }
  // A TGA header that names a 65535 x 65535 picture over a few bytes is refused.
  Bytes huge = tga;
  huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
  EXPECT_NE(Decode(huge).status, Gdiplus::Ok);
  // A PCX header whose corners run backwards.
  Bytes backwards = pcx;
  backwards[8] = 0;
  backwards[9] = 0;
  backwards[4] = 5;
  EXPECT_NE(Decode(backwards).status, Gdiplus::Ok);
}

// Pixel data that ends early is damaged in every lent format: the handlers would fill the rest
// with black and say nothing, so the file is refused. Each whole file reads; cut inside its
// pixels (a TGA of 160 x 240 with 12 of its 115,200 pixel bytes among them) it fails.
TEST(ToolkitImageDecoders, PixelsThatEndEarlyAreDamaged) {
  wxImage many(20, 20);  // more than 256 colours: a PCX of three planes
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) many.SetRGB(x, y, static_cast<unsigned char>(x * 12), static_cast<unsigned char>(y * 12), 77);
  const wxImage image = TwoColours();
  const Bytes ico = Saved(image, new wxICOHandler);
  Bytes bigTga(18, 0);
  bigTga[2] = 2, bigTga[12] = 160, bigTga[14] = 240, bigTga[15] = 0, bigTga[16] = 24;
  Bytes bigTgaWhole = bigTga;
  bigTgaWhole.resize(18 + 115200, 0x40);
  bigTga.resize(18 + 12, 0x40);
  Bytes rle(18, 0);  // 8 x 6 run-length coded: three run packets of 16 pixels
  rle[2] = 10, rle[12] = 8, rle[14] = 6, rle[16] = 24;
  Bytes rleWhole = rle;
  for (int i = 0; i < 48; i += 16) rleWhole.insert(rleWhole.end(), {0x8F, 1, 2, 3});
  const struct {
    const char* name;
    Bytes whole;
    std::vector<size_t> cuts;  // lengths the file is cut to, all inside its pixels
  } cases[] = {
      {"PCX 256 colours", Saved(image, new wxPCXHandler), {130, 140}},
      {"PCX three planes", Saved(many, new wxPCXHandler), {200, 600}},
      {"TGA", Tga(image), {18 + 3, 18 + 8 * 6 * 3 - 1}},
      {"TGA 160 x 240", bigTgaWhole, {bigTga.size(), 18 + 115199}},
      {"TGA run-length", rleWhole, {18 + 4, 18 + 10, 18 + 11}},
      {"ICO", ico, {ico.size() / 2, ico.size() - 1}},
      {"CUR", Saved(image, new wxCURHandler), {70, 117}},
      {"ANI", Ani(ico), {Ani(ico).size() - 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.whole).status, Gdiplus::Ok);
    for (size_t n : c.cuts) {
      ASSERT_LT(n, c.whole.size());
      const Decoded d = Decode(Bytes(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(n)));
      EXPECT_EQ(d.status, Gdiplus::GenericError) << "cut to " << n << " of " << c.whole.size() << " bytes";
    }
  }
}

// A picture over the GDI+ layer's decoding budget is refused before the handler reads it, and
// the size its header declares is told; an icon file tells its largest picture.
TEST(ToolkitImageDecoders, PicturesOverTheBudgetAreRefusedWithTheirSize) {
  lwmfc::RegisterToolkitImageDecoders();
  const wxImage image = TwoColours();
  Bytes tga = Tga(image);
  tga[12] = 0x00, tga[13] = 0x40, tga[14] = 0x00, tga[15] = 0x40;  // 16384 x 16384
  Bytes pcx = Saved(image, new wxPCXHandler);
  pcx[4] = pcx[5] = pcx[6] = pcx[7] = 0;
  pcx[8] = 0xFF, pcx[9] = 0x3F, pcx[10] = 0xFF, pcx[11] = 0x3F;  // corners 0,0 and 16383,16383
  const Bytes ico = Saved(image, new wxICOHandler);
  const struct {
    const char* name;
    const Bytes& bytes;
    UINT width, height;
    Gdiplus::Status status;
  } cases[] = {
      {"tga", tga, 16384, 16384, Gdiplus::OutOfMemory},
      {"pcx", pcx, 16384, 16384, Gdiplus::OutOfMemory},
      {"ico", ico, 8, 6, Gdiplus::Ok},
  };
  for (const auto& c : cases) {
    UINT w = 0, h = 0;
    ASSERT_TRUE(Gdiplus::LwPeekImageSize(c.bytes.data(), c.bytes.size(), &w, &h)) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
    EXPECT_EQ(Decode(c.bytes).status, c.status) << c.name;
  }
}

}  // namespace
