// Photoshop files and metafiles made here: the composited picture of a PSD file in each colour
// mode, depth and compression read, and WMF and EMF drawings played into pictures of their own
// size and resolution; damaged files fail cleanly.
#include <GdiplusBitmap.h>
#include <GdiplusDecoders.h>
#include <gtest/gtest.h>

#include "CodecTestKit.h"
#include "PictureFiles.h"

#include <memory>
#include <vector>

using namespace Gdiplus;
using lwtest::MakeEmf;
using lwtest::MakePsd;
using lwtest::MakeWmf;
using lwtest::Psd;

namespace {

using namespace codectest;

TEST(PsdPictures, EveryModeDepthAndCompressionGivesTheComposite) {
  Bytes palette(768, 0);
  palette[1] = 200, palette[256 + 1] = 100, palette[512 + 1] = 50;  // entry 1
  const struct Case {
    const char* name;
    Psd psd;
    ARGB topLeft, bottomRight;
  } cases[] = {
      // Red, green and blue columns over a grey second row.
      {"rgb raw", {3, 8, 3, 2, [](uint32_t c, uint32_t x, uint32_t y) { return BYTE(y ? 128 : (c == x ? 255 : 0)); }, 3},
       0xFFFF0000, 0xFF808080},
      {"rgb packed 16-bit",
       {3, 16, 3, 2, [](uint32_t c, uint32_t x, uint32_t y) { return BYTE(y ? 128 : (c == x ? 255 : 0)); }, 3, true},
       0xFFFF0000, 0xFF808080},
      {"grey packed", {1, 8, 40, 2, [](uint32_t, uint32_t x, uint32_t) { return BYTE(x < 20 ? 10 : 250); }, 1, true},
       0xFF0A0A0A, 0xFFFAFAFA},
      {"duotone as grey", {8, 8, 2, 2, [](uint32_t, uint32_t x, uint32_t) { return BYTE(x ? 255 : 0); }, 1},
       0xFF000000, 0xFFFFFFFF},
      {"indexed", {2, 8, 2, 2, [](uint32_t, uint32_t x, uint32_t) { return BYTE(x ? 1 : 0); }, 1, false, palette},
       0xFF000000, 0xFFC86432},
      // Set bits are black.
      {"bitmap", {0, 1, 9, 2, [](uint32_t, uint32_t x, uint32_t) { return BYTE(x < 8); }, 1}, 0xFF000000, 0xFFFFFFFF},
      // Stored values are 255 less the ink: no ink is white, full black ink is black.
      {"cmyk", {4, 8, 2, 2, [](uint32_t c, uint32_t x, uint32_t) { return BYTE(c == 3 && x == 0 ? 0 : 255); }, 4},
       0xFF000000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bmp = Decode(MakePsd(c.psd));
    ASSERT_EQ(bmp->GetLastStatus(), Ok);
    ASSERT_EQ(bmp->GetWidth(), c.psd.width);
    ASSERT_EQ(bmp->GetHeight(), c.psd.height);
    EXPECT_EQ(PixelOf(*bmp, 0, 0), c.topLeft);
    EXPECT_EQ(PixelOf(*bmp, static_cast<int>(c.psd.width) - 1, static_cast<int>(c.psd.height) - 1), c.bottomRight);
    UINT w = 0, h = 0;
    const Bytes bytes = MakePsd(c.psd);
    ASSERT_TRUE(LwPeekImageSize(bytes.data(), bytes.size(), &w, &h));
    EXPECT_EQ(w, c.psd.width);
    EXPECT_EQ(h, c.psd.height);
  }
}

TEST(PsdPictures, AlphaLosesItsWhiteMatteAndResolutionIsKept) {
  // Pure red at half cover, as Photoshop stores it over white: (255, 127, 127), alpha 128.
  Psd p{3, 8, 2, 1, [](uint32_t c, uint32_t x, uint32_t) -> BYTE {
          if (c == 3) return x ? 255 : 128;
          return c == 0 ? 255 : (x ? 0 : 127);
        },
        4, true};
  p.dpi = 300;
  auto bmp = Decode(MakePsd(p));
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  const ARGB half = PixelOf(*bmp, 0, 0);
  EXPECT_EQ(half >> 24, 128u);
  EXPECT_EQ((half >> 16) & 0xFF, 255u);
  EXPECT_LE((half >> 8) & 0xFF, 1u);
  EXPECT_EQ(PixelOf(*bmp, 1, 0), 0xFFFF0000u);
  EXPECT_FLOAT_EQ(bmp->GetHorizontalResolution(), 300.0f);
  EXPECT_FLOAT_EQ(bmp->GetVerticalResolution(), 300.0f);

  // A resource whose name runs past its section is not read (nor anything after it): the
  // picture keeps the default resolution.
  Bytes file = MakePsd(p);
  const size_t resources = 26 + 4 + 4;
  ASSERT_EQ(file[resources + 6], 0);  // the name's length
  file[resources + 6] = 0xFF;
  bmp = Decode(file);
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  EXPECT_FLOAT_EQ(bmp->GetHorizontalResolution(), 96.0f);
}

TEST(PsdPictures, DamagedAndUnreadFilesFailCleanly) {
  const Psd good{3, 8, 5, 4, [](uint32_t c, uint32_t x, uint32_t y) { return BYTE(c * 40 + x * 7 + y); }, 3, true};
  const Bytes file = MakePsd(good);
  for (size_t n = 0; n < file.size(); ++n) {
    auto bmp = Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));  // sanitizers watch
    EXPECT_NE(bmp->GetLastStatus(), Ok) << n;
  }
  Bytes lying = file;
  lying[26 + 4 + 4 + 4 + 2 + 2 * 3 * 4] = 0x7F;  // the first run: literals longer than the row
  EXPECT_NE(Decode(lying)->GetLastStatus(), Ok);
  const struct {
    const char* name;
    Psd psd;
  } unread[] = {
      {"lab", {9, 8, 2, 2, [](uint32_t, uint32_t, uint32_t) { return BYTE(0); }, 3}},
      {"32-bit float", {3, 32, 2, 2, [](uint32_t, uint32_t, uint32_t) { return BYTE(0); }, 3}},
      {"rgb with two channels", {3, 8, 2, 2, [](uint32_t, uint32_t, uint32_t) { return BYTE(0); }, 2}},
      {"indexed without a palette", {2, 8, 2, 2, [](uint32_t, uint32_t, uint32_t) { return BYTE(0); }, 1}},
  };
  for (const auto& c : unread) EXPECT_EQ(Decode(MakePsd(c.psd))->GetLastStatus(), GenericError) << c.name;
}

TEST(MetafilePictures, PlayedAtTheirOwnSizeAndResolution) {
  const struct {
    const char* name;
    Bytes file;
    UINT width, height;
    REAL dpi;
    GUID format;
  } cases[] = {
      {"placeable wmf", MakeWmf(true), 96, 48, 96.0f, ImageFormatWMF},
      {"emf for the screen", MakeEmf(96), 96, 48, 96.0f, ImageFormatEMF},
      {"emf for a 300 dpi printer", MakeEmf(300), 300, 150, 300.0f, ImageFormatEMF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UINT pw = 0, ph = 0;
    ASSERT_TRUE(LwPeekImageSize(c.file.data(), c.file.size(), &pw, &ph));
    EXPECT_EQ(pw, c.width);
    EXPECT_EQ(ph, c.height);
    auto bmp = Decode(c.file);
    ASSERT_EQ(bmp->GetLastStatus(), Ok);
    ASSERT_EQ(bmp->GetWidth(), c.width);
    ASSERT_EQ(bmp->GetHeight(), c.height);
    EXPECT_FLOAT_EQ(bmp->GetHorizontalResolution(), c.dpi);
    GUID format{};
    bmp->GetRawFormat(&format);
    EXPECT_EQ(format, c.format);
    // Red on the left, not on the right.
    const ARGB left = PixelOf(*bmp, static_cast<int>(c.width / 4), static_cast<int>(c.height / 2));
    const ARGB right = PixelOf(*bmp, static_cast<int>(c.width * 3 / 4), static_cast<int>(c.height / 2));
    EXPECT_EQ(left, 0xFFFF0000u);
    EXPECT_NE(right & 0x00FFFFFF, 0x00FF0000u);
  }
  // A metafile without a placeable header is measured by playing it.
  auto bare = Decode(MakeWmf(false));
  ASSERT_EQ(bare->GetLastStatus(), Ok);
  EXPECT_GT(bare->GetWidth(), 0u);
  EXPECT_EQ(PixelOf(*bare, 1, 1), 0xFFFF0000u);
}

// A pen of 65,535 units on a drawing 1,440 units wide (found by fuzzing: the library drew it
// as that many lines, most of a minute): the pen is drawn an eighth of the drawing wide, so the
// rectangle it outlines shows its outline in the pen's colour around what lies inside it.
TEST(MetafilePictures, APenWiderThanTheDrawingIsDrawnNarrower) {
  const Bytes widePen = {
      0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0xa0, 0x05, 0xd0, 0x07, 0xa0, 0x05,
      0x00, 0x00, 0x00, 0x00, 0xc1, 0x55, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x34, 0x00, 0x00, 0x00,
      0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0b, 0x02, 0x00, 0x00,
      0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0c, 0x02, 0xd0, 0x02, 0xa0, 0x05, 0x08, 0x00, 0x00, 0x00,
      0xfa, 0x02, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x38, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
      0x2d, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xfc, 0x02, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2d, 0x01, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x1b, 0x04,
      0xd0, 0x02, 0xd0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};

  auto bmp = Decode(widePen);
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  EXPECT_EQ(bmp->GetWidth(), 93u);
  EXPECT_EQ(bmp->GetHeight(), 133u);
  int pen = 0, other = 0;
  for (UINT y = 0; y < bmp->GetHeight(); y += 4)
    for (UINT x = 0; x < bmp->GetWidth(); x += 4)
      ++(PixelOf(*bmp, static_cast<int>(x), static_cast<int>(y)) == 0xFFFF3800u ? pen : other);  // RGB(255, 56, 0)
  EXPECT_GT(pen, 0) << "the outline is drawn";
  EXPECT_GT(other, 0) << "the pen covers the whole picture";
}

// A frame of 0 x 5 units (at 90 units an inch) around a rectangle thousands of units tall
// (found by fuzzing): the picture is the frame's size, not the drawing's magnified into the frame
// (lines millions of pixels long, past the fuzzer's time limit).
TEST(MetafilePictures, APlaceableMetafileIsAPictureOfItsFramesSize) {
  const Bytes tinyFrame = {
      0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x5a, 0x00,
      0x00, 0xa0, 0x00, 0x00, 0xc1, 0x55, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x34, 0x00, 0x00, 0x00,
      0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2d, 0x01, 0x00, 0x00,
      0x07, 0x00, 0x00, 0x00, 0x1b, 0x04, 0xd0, 0xea, 0xd0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
      0x00, 0x00, 0x00, 0x00};
  auto bmp = Decode(tinyFrame);
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  EXPECT_EQ(bmp->GetWidth(), 1u);   // no width: one pixel
  EXPECT_EQ(bmp->GetHeight(), 5u);  // 5 units at 90 an inch, at 96 dots an inch
}

TEST(MetafilePictures, DamagedFilesFailCleanly) {
  for (const Bytes& file : {MakeWmf(true), MakeEmf(96)}) {
    for (size_t n = 0; n + 1 < file.size(); n += 3) {
      auto bmp = Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));  // sanitizers watch
      if (bmp->GetLastStatus() == Ok) EXPECT_GT(bmp->GetWidth(), 0u);
    }
  }
  // Headers that would have the libraries read or allocate past the file: a WMF whose largest
  // record is 1.8 GB, an EMF whose description lies past its header, one with no end record.
  Bytes bigRecord = MakeWmf(true);
  bigRecord[22 + 12] = 0x08, bigRecord[22 + 15] = 0x38;
  Bytes farDescription = MakeEmf(96);
  farDescription[60] = 0x40;  // 64 characters
  farDescription[64] = 88;    // from the header's end
  Bytes noEnd = MakeEmf(96);
  noEnd.resize(noEnd.size() - 20);
  for (const Bytes* file : {&bigRecord, &farDescription, &noEnd}) EXPECT_EQ(Decode(*file)->GetLastStatus(), GenericError);

  // No description, but a place for one past the header (and past the file): the converter read
  // from there up to the first zero (found by fuzzing). The picture is drawn without it.
  Bytes placeWithoutDescription = MakeEmf(96);
  for (size_t at = 60; at < 64; ++at) placeWithoutDescription[at] = 0;
  placeWithoutDescription[64] = 0xF0, placeWithoutDescription[65] = 0xFF;
  EXPECT_EQ(Decode(placeWithoutDescription)->GetLastStatus(), Ok);

  Bytes noSize = MakeEmf(96);
  for (size_t at = 24; at < 40; ++at) noSize[at] = 0;  // no frame
  for (size_t at = 8; at < 24; ++at) noSize[at] = 0xFF;  // bounds of -1 .. -1: one pixel
  auto bmp = Decode(noSize);
  if (bmp->GetLastStatus() == Ok) EXPECT_EQ(bmp->GetWidth(), 1u);
}

}  // namespace
