// Pictures whose format their source declares (Bitmap::LwFromBytes) go to that format's decoder
// and no other; pixel data that ends early is damaged in every format the layer reads; a large
// Photoshop document is refused by name.
#include <GdiplusBitmap.h>
#include <GdiplusDecoders.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CodecTestKit.h"
#include "PictureFiles.h"

using namespace Gdiplus;

namespace {

using codectest::Bytes;
using codectest::Decode;

// 48 x 32 of changing colours, so that every format keeps real pixel data.
std::unique_ptr<Bitmap> Picture() {
  auto bmp = std::make_unique<Bitmap>(48, 32, PixelFormat24bppRGB);
  for (INT y = 0; y < 32; ++y)
    for (INT x = 0; x < 48; ++x) bmp->SetPixel(x, y, Color(BYTE(x * 5), BYTE(y * 7), BYTE((x * y) & 0xFF)));
  return bmp;
}

Bytes Encoded(const CLSID& encoder) {
  IStream* s = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(Picture()->Save(s, &encoder, nullptr), Ok);
  HGLOBAL block = nullptr;
  EXPECT_EQ(GetHGlobalFromStream(s, &block), S_OK);
  STATSTG st{};
  s->Stat(&st, STATFLAG_NONAME);
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  Bytes out(p, p + st.cbSize.QuadPart);
  GlobalUnlock(block);
  s->Release();
  return out;
}

std::unique_ptr<Bitmap> Declared(const Bytes& b, const GUID& format) {
  return std::unique_ptr<Bitmap>(Bitmap::LwFromBytes(b.data(), b.size(), format));
}

Bytes Psd() {
  return lwtest::MakePsd(
      {3, 8, 40, 30, [](uint32_t c, uint32_t x, uint32_t y) { return BYTE(c * 50 + x * 3 + y); }, 3});
}

// An uncompressed 40 x 30 RGB TIFF in one strip, the pixels after the directory.
Bytes RawTiff() {
  Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const uint32_t entries = 9, bits = 8 + 2 + 12 * entries + 4, pixels = bits + 6;
  codectest::Le16(b, entries);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    codectest::Le16(b, tag);
    codectest::Le16(b, type);
    codectest::Le32(b, count);
    codectest::Le32(b, value);
  };
  entry(256, 4, 1, 40);
  entry(257, 4, 1, 30);
  entry(258, 3, 3, bits);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, 1, pixels);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, 30);
  entry(279, 4, 1, 40 * 30 * 3);
  codectest::Le32(b, 0);
  for (int i = 0; i < 3; ++i) codectest::Le16(b, 8);
  for (uint32_t i = 0; i < 40 * 30 * 3; ++i) b.push_back(BYTE(i * 7));
  return b;
}

// Each declared format reads its own files; bytes of any other format, or of none, never reach a
// decoder and give UnknownImageFormat, whatever a guessing loader would have made of them.
TEST(DeclaredFormat, OnlyTheDeclaredDecoderReadsTheBytes) {
  const struct {
    const char* name;
    GUID format;
    Bytes bytes;
  } files[] = {
      {"jpeg", ImageFormatJPEG, Encoded(LwEncoderClsidJPEG)},
      {"png", ImageFormatPNG, Encoded(LwEncoderClsidPNG)},
      {"bmp", ImageFormatBMP, Encoded(LwEncoderClsidBMP)},
      {"gif", ImageFormatGIF, lwtest::GifBomb(16, 8, 0, 0, 16, 8)},
      {"tiff", ImageFormatTIFF, lwtest::TiffBomb(16, 8)},
      {"wmf", ImageFormatWMF, lwtest::MakeWmf(true)},
      {"emf", ImageFormatEMF, lwtest::MakeEmf(96)},
  };
  for (const auto& declared : files)
    for (const auto& file : files) {
      SCOPED_TRACE(std::string(file.name) + " declared as " + declared.name);
      auto bmp = Declared(file.bytes, declared.format);
      ASSERT_NE(bmp, nullptr);
      if (&declared == &file) {
        ASSERT_EQ(bmp->GetLastStatus(), Ok);
        EXPECT_GT(bmp->GetWidth(), 0u);
        EXPECT_EQ(Decode(file.bytes)->GetWidth(), bmp->GetWidth());  // as the stream reads it
      } else {
        EXPECT_EQ(bmp->GetLastStatus(), UnknownImageFormat);
        EXPECT_EQ(bmp->GetWidth(), 0u);
      }
    }
  // A Photoshop file and text declared as JPEG; nothing at all.
  EXPECT_EQ(Declared(Psd(), ImageFormatJPEG)->GetLastStatus(), UnknownImageFormat);
  EXPECT_EQ(Declared(Bytes{'h', 'e', 'l', 'l', 'o'}, ImageFormatJPEG)->GetLastStatus(), UnknownImageFormat);
  EXPECT_EQ(Declared(Bytes{}, ImageFormatPNG)->GetLastStatus(), UnknownImageFormat);
  // A JPEG's start over other bytes is a damaged JPEG.
  Bytes fake = {0xFF, 0xD8, 0xFF};
  const Bytes emf = lwtest::MakeEmf(96);
  fake.insert(fake.end(), emf.begin(), emf.end());
  EXPECT_EQ(Declared(fake, ImageFormatJPEG)->GetLastStatus(), GenericError);
  // Formats no decoder here is declared for.
  EXPECT_EQ(Declared(Encoded(LwEncoderClsidBMP), ImageFormatMemoryBMP)->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(Declared(Psd(), ImageFormatOther)->GetLastStatus(), InvalidParameter);
  // Past the budget it is refused as too large, with the size the header declares.
  const Bytes bomb = lwtest::PngBomb(16384, 16384);
  auto big = Declared(bomb, ImageFormatPNG);
  EXPECT_EQ(big->GetLastStatus(), OutOfMemory);
  EXPECT_EQ(big->LwGetRefusal(), LwImageRefusal::TooLarge);
  UINT w = 0, h = 0;
  ASSERT_TRUE(big->LwGetRefusedSize(&w, &h));
  EXPECT_EQ(w, 16384u);
  EXPECT_EQ(h, 16384u);
}

// Pixel data that ends early is damaged (GenericError), never a picture with a part missing, in
// every format of the layer's own: each file is cut at several places inside its pixels.
TEST(DeclaredFormat, PixelsThatEndEarlyAreDamagedInEveryFormat) {
  const Bytes bmp = Encoded(LwEncoderClsidBMP);
  const Bytes psd = Psd();
  const Bytes psdRle = lwtest::MakePsd(
      {3, 8, 40, 30, [](uint32_t c, uint32_t x, uint32_t y) { return BYTE(c * 50 + x * 3 + y); }, 3, true});
  const struct {
    const char* name;
    Bytes whole;
    std::vector<double> cuts;  // fractions of the file's length
  } files[] = {
      {"png", Encoded(LwEncoderClsidPNG), {0.5, 0.8, 0.95}},
      {"jpeg", Encoded(LwEncoderClsidJPEG), {0.3, 0.6, 0.9}},
      {"bmp", bmp, {0.2, 0.6, 0.999}},
      {"gif", lwtest::GifBomb(400, 300, 0, 0, 400, 300), {0.5, 0.8}},
      {"tiff", lwtest::TiffBomb(400, 300), {0.6, 0.9}},
      {"tiff uncompressed", RawTiff(), {0.3, 0.7, 0.999}},
      {"psd", psd, {0.2, 0.6, 0.999}},
      {"psd packbits", psdRle, {0.2, 0.6, 0.999}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ(Decode(f.whole)->GetLastStatus(), Ok);
    for (double cut : f.cuts) {
      const auto n = static_cast<std::ptrdiff_t>(static_cast<double>(f.whole.size()) * cut);
      auto b = Decode(Bytes(f.whole.begin(), f.whole.begin() + n));
      EXPECT_EQ(b->GetLastStatus(), GenericError) << "cut to " << n << " of " << f.whole.size();
      EXPECT_EQ(b->GetWidth(), 0u);
      EXPECT_EQ(b->LwGetRefusal(), LwImageRefusal::None);
    }
  }
}

// A large Photoshop document (version 2, PSB) is refused by name, not as damaged or unknown; the
// same picture as a PSD decodes.
TEST(DeclaredFormat, LargePhotoshopDocumentsAreRefusedByName) {
  const Bytes psd = Psd();
  auto read = Decode(psd);
  ASSERT_EQ(read->GetLastStatus(), Ok);
  EXPECT_EQ(read->GetWidth(), 40u);
  EXPECT_EQ(read->LwGetRefusal(), LwImageRefusal::None);
  Bytes psb = psd;
  psb[5] = 2;
  auto refused = Decode(psb);
  EXPECT_EQ(refused->GetLastStatus(), UnknownImageFormat);
  EXPECT_EQ(refused->GetWidth(), 0u);
  EXPECT_EQ(refused->LwGetRefusal(), LwImageRefusal::LargePhotoshop);
  UINT w = 0, h = 0;
  EXPECT_FALSE(LwPeekImageSize(psb.data(), psb.size(), &w, &h));
  EXPECT_FALSE(refused->LwGetRefusedSize(&w, &h));
  // A large document's header naming a huge picture is still refused by name, not as too large.
  Bytes hugePsb = psb;
  hugePsb[14] = hugePsb[18] = 0x01;
  EXPECT_EQ(Decode(hugePsb)->LwGetRefusal(), LwImageRefusal::LargePhotoshop);
}

}  // namespace
