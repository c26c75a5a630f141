// The decoding budget: files made here that declare pictures of 16,384 x 16,384 pixels over a
// few hundred kilobytes of data that would really expand that far (deflate and LZW bombs, a GIF
// screen around a tiny frame) are refused before anything that size is made, with the size they
// declare, and without the process growing; pictures within the budget are still read.
#include <GdiplusBitmap.h>
#include <GdiplusDecoders.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "CodecTestKit.h"
#include "PictureFiles.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

using namespace codectest;
using lwtest::GifBomb;
using lwtest::PngBomb;
using lwtest::TiffBomb;

// The process's peak resident size in kilobytes, and a fresh start for it.
long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

TEST(DecodingBudget, BombsAreRefusedWithTheirSizeBeforeTheyAreDecoded) {
  const struct {
    const char* name;
    Bytes file;
    UINT width, height;
  } bombs[] = {
      {"png, deflate", PngBomb(16384, 16384), 16384, 16384},
      {"tiff, deflate", TiffBomb(16384, 16384), 16384, 16384},
      {"gif, lzw", GifBomb(16384, 16384, 0, 0, 16384, 16384), 16384, 16384},
      // The screen is cut to the frame's far corner, which still lies past the budget.
      {"gif screen around a centred pixel", GifBomb(16384, 16384, 8192, 8192, 1, 1), 8193, 8193},
  };
  for (const auto& c : bombs) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.file.size(), 400u * 1024);  // a few hundred kilobytes that expand past 64 MiB
    UINT w = 0, h = 0;
    ASSERT_TRUE(LwPeekImageSize(c.file.data(), c.file.size(), &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    const bool measured = ResetPeak();
    const long before = PeakKb();
    auto bmp = Decode(c.file);
    const long grown = PeakKb() - before;
    EXPECT_EQ(bmp->GetLastStatus(), OutOfMemory);
    EXPECT_EQ(bmp->GetWidth(), 0u);
    UINT rw = 0, rh = 0;
    ASSERT_TRUE(bmp->LwGetRefusedSize(&rw, &rh));
    EXPECT_EQ(rw, c.width);
    EXPECT_EQ(rh, c.height);
    if (measured) EXPECT_LT(grown, 32 * 1024) << "kilobytes";
  }
}

// The same kinds of file within the budget are decoded: the bombs' generators make real pictures.
TEST(DecodingBudget, PicturesWithinItAreRead) {
  const struct {
    const char* name;
    Bytes file;
    UINT width, height;
  } pictures[] = {
      {"png", PngBomb(300, 200), 300, 200},
      {"tiff", TiffBomb(300, 200), 300, 200},
      {"gif", GifBomb(300, 200, 0, 0, 300, 200), 300, 200},
      {"gif whose codes clear their full table", GifBomb(4096, 2100, 0, 0, 4096, 2100), 4096, 2100},
      {"gif screen around a pixel in its corner", GifBomb(16384, 16384, 0, 0, 1, 1), 1, 1},
      {"gif frame past its screen", GifBomb(2, 2, 3, 1, 2, 2), 5, 3},
  };
  for (const auto& c : pictures) {
    SCOPED_TRACE(c.name);
    auto bmp = Decode(c.file);
    ASSERT_EQ(bmp->GetLastStatus(), Ok);
    EXPECT_EQ(bmp->GetWidth(), c.width);
    EXPECT_EQ(bmp->GetHeight(), c.height);
    Color corner;
    ASSERT_EQ(bmp->GetPixel(static_cast<INT>(c.width) - 1, static_cast<INT>(c.height) - 1, &corner), Ok);
    EXPECT_EQ(corner.GetValue(), 0xFF000000u);
    UINT rw = 0, rh = 0;
    EXPECT_FALSE(bmp->LwGetRefusedSize(&rw, &rh));
  }
}

// Headers alone on either side of the budget of 2^26 pixels: within it a file without its
// pixels is damaged, past it the picture is refused as too large. (PNG, GIF and TIFF files are
// also refused as too large when their data is far too short for their size.)
TEST(DecodingBudget, TheBoundaryIsTheSameForEveryFormat) {
  auto bmp = [](uint32_t w, uint32_t h) {
    Bytes b = {'B', 'M'};
    Le32(b, 54);
    Le32(b, 0);
    Le32(b, 54);
    Le32(b, 40);
    Le32(b, w);
    Le32(b, h);
    Le16(b, 1);
    Le16(b, 32);
    for (int i = 0; i < 6; ++i) Le32(b, 0);
    return b;
  };
  auto jpeg = [](uint32_t w, uint32_t h) {
    return Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, BYTE(h >> 8), BYTE(h), BYTE(w >> 8), BYTE(w), 0x03,
                 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xFF, 0xD9};
  };
  auto psd = [](uint32_t w, uint32_t h) {
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    Be32(b, h);
    Be32(b, w);
    b.insert(b.end(), {0, 8, 0, 3});
    for (int i = 0; i < 3; ++i) Be32(b, 0);
    b.insert(b.end(), {0, 0});
    return b;
  };
  const struct {
    const char* name;
    std::function<Bytes(uint32_t, uint32_t)> make;
  } formats[] = {{"bmp", bmp}, {"jpeg", jpeg}, {"psd", psd}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    EXPECT_NE(Decode(f.make(8192, 8192))->GetLastStatus(), OutOfMemory);  // exactly 2^26 pixels
    EXPECT_EQ(Decode(f.make(8192, 8193))->GetLastStatus(), OutOfMemory);
    EXPECT_EQ(Decode(f.make(65535, 1025))->GetLastStatus(), OutOfMemory);
    EXPECT_EQ(Decode(f.make(1, 65535))->GetLastStatus(), GenericError);  // tall but small, and damaged
  }
  EXPECT_EQ(LwMaxDecodedPixels, uint64_t(8192) * 8192);
}

// Metafiles are drawn at a size worked out from their headers: one that would be drawn past the
// budget is refused before it is played.
TEST(DecodingBudget, MetafilesPastItAreNotPlayed) {
  Bytes wmf;
  Le32(wmf, 0x9AC6CDD7);
  for (uint32_t v : {0u, 0u, 0u, 30000u, 30000u, 1u, 0u, 0u}) Le16(wmf, v);  // 30,000 inches square
  uint32_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= uint32_t(wmf[i]) | uint32_t(wmf[i + 1]) << 8;
  Le16(wmf, sum);
  for (uint32_t v : {1u, 9u, 0x300u, 12u, 0u, 0u, 3u, 0u, 0u, 3u, 0u, 0u}) Le16(wmf, v);  // header, EOF
  Bytes emf;
  Le32(emf, 1);
  Le32(emf, 88);
  for (uint32_t v : {0u, 0u, 0u, 0u, 0u, 0u, 254000000u, 254000000u}) Le32(emf, v);  // a frame 2.54 km square
  Le32(emf, 0x464D4520);
  Le32(emf, 0x10000);
  Le32(emf, 88 + 20);
  Le32(emf, 2);
  Le32(emf, 1);
  for (uint32_t v : {0u, 0u, 0u, 960u, 960u, 254u, 254u, 14u, 20u, 0u, 16u, 20u}) Le32(emf, v);
  for (const Bytes* file : {&wmf, &emf}) {
    auto bmp = Decode(*file);
    EXPECT_EQ(bmp->GetLastStatus(), OutOfMemory);
    UINT w = 0, h = 0;
    ASSERT_TRUE(bmp->LwGetRefusedSize(&w, &h));
    EXPECT_GT(uint64_t(w) * h, LwMaxDecodedPixels);
  }
}

}  // namespace
