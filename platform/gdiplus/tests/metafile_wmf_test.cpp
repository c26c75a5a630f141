// Windows metafiles played by our own record player, built record by record here: the shapes,
// text and bitmaps of one picture drawn with their pens and brushes; files crafted to take a
// naive player minutes or gigabytes decode within the budgets or are refused as too large or too
// complex; damaged files fail cleanly or keep what came before the damage.
#include <GdiplusBitmap.h>
#include <GdiplusDecoders.h>
#include <gtest/gtest.h>

#include "CodecTestKit.h"
#include "WmfFiles.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

using namespace codectest;
using lwtest::WmfWriter;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kMagenta = 0xFF00FF,
                   kBlack = 0;
constexpr int PS_SOLID = 0, PS_NULL = 5, BS_SOLID = 0;
constexpr uint16_t kArc = 0x0817, kChord = 0x0830, kPie = 0x081A;

ARGB Argb(uint32_t colorref) {
  return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// One picture of 200 x 160 units at 96 an inch (a unit a pixel) holding every kind of shape.
// Objects: 0 the blue pen, 1 the null pen, then one brush per colour.
Bytes ShapesPicture() {
  WmfWriter w;
  w.WindowOrg(0, 0).WindowExt(200, 160);
  w.Pen(PS_SOLID, 4, kBlue).Pen(PS_NULL, 0, 0);
  w.Brush(BS_SOLID, kRed).Brush(BS_SOLID, kGreen).Brush(BS_SOLID, kYellow).Brush(BS_SOLID, kMagenta);  // 2-5
  w.Select(0).Select(2).Rectangle(10, 10, 50, 40);
  w.Select(3).RoundRect(60, 10, 100, 40, 30, 30);
  w.Select(2).Ellipse(110, 10, 150, 40);
  w.Select(1).Select(4);
  w.ArcLike(kPie, 160, 10, 196, 46, 196, 28, 178, 10);  // the quarter from three o'clock to twelve
  w.ArcLike(kChord, 10, 50, 50, 90, 50, 70, 10, 70);    // the upper half
  w.Select(3).Polygon({{60, 50}, {100, 50}, {80, 90}});
  w.Select(5).PolyPolygon({{{110, 50}, {130, 50}, {130, 70}, {110, 70}}, {{135, 50}, {150, 50}, {150, 70}, {135, 70}}});
  w.Select(0).ArcLike(kArc, 160, 60, 196, 96, 196, 78, 160, 78);  // the upper half outlined
  w.Font(-20, 0, "Liberation Sans", 700).Select(6).TextColor(kBlack).BkMode(1);
  w.TextOut(10, 100, "Hello");
  w.BkColor(kYellow).ExtTextOut(12, 132, 0x2, {10, 130, 60, 155}, "ab", {8, 8});  // ETO_OPAQUE
  // A 4 x 4 bitmap, cyan on the left and orange on the right, stretched to 40 x 40.
  w.StretchDib(120, 110, 40, 40, 4, 4, lwtest::MakeDib24(4, 4, [](int x, int) { return x < 2 ? 0x00FFFFu : 0xFF8000u; }));
  return w.Finish(96, 0, 0, 200, 160);
}

TEST(WmfPlayer, ShapesAreFilledWithTheirBrushAndOutlinedWithTheirPen) {
  auto bmp = Decode(ShapesPicture());
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  ASSERT_EQ(bmp->GetWidth(), 200u);
  ASSERT_EQ(bmp->GetHeight(), 160u);
  GUID format{};
  bmp->GetRawFormat(&format);
  EXPECT_EQ(format, ImageFormatWMF);
  EXPECT_FLOAT_EQ(bmp->GetHorizontalResolution(), 96.0f);
  const ARGB clear = 0;  // nothing drawn: transparent
  const struct {
    const char* what;
    int x, y;
    ARGB expected;
  } probes[] = {
      {"rectangle inside", 30, 25, Argb(kRed)},
      {"rectangle's left edge", 10, 25, Argb(kBlue)},
      {"rectangle's top edge", 30, 10, Argb(kBlue)},
      {"round rectangle inside", 80, 25, Argb(kGreen)},
      {"round rectangle's corner left out", 60, 10, clear},
      {"ellipse inside", 130, 25, Argb(kRed)},
      {"ellipse's edge", 110, 25, Argb(kBlue)},
      {"outside the ellipse, inside its box", 111, 11, clear},
      {"pie's quarter", 186, 20, Argb(kYellow)},
      {"outside the pie's quarter", 170, 36, clear},
      {"chord's half", 30, 60, Argb(kYellow)},
      {"below the chord", 30, 82, clear},
      {"polygon", 80, 58, Argb(kGreen)},
      {"first polygon of the polypolygon", 120, 60, Argb(kMagenta)},
      {"second polygon of the polypolygon", 142, 60, Argb(kMagenta)},
      {"between the two polygons", 132, 60, clear},
      {"arc's upper half", 178, 60, Argb(kBlue)},
      {"inside the arc: not filled", 178, 72, clear},
      {"bitmap's left half", 125, 130, 0xFF00FFFF},
      {"bitmap's right half", 155, 130, 0xFFFF8000},
      {"opaque text's rectangle", 57, 152, Argb(kYellow)},
      {"left of the opaque rectangle", 8, 140, clear},
      {"background", 100, 150, clear},
  };
  for (const auto& p : probes) EXPECT_EQ(PixelOf(*bmp, p.x, p.y), p.expected) << p.what;
  // The text: dark pixels where it was written, none left of it.
  int dark = 0;
  for (int y = 100; y < 125; ++y)
    for (int x = 10; x < 80; ++x) dark += (PixelOf(*bmp, x, y) >> 24) > 0x80 && (PixelOf(*bmp, x, y) & 0xFF) < 0x60;
  EXPECT_GT(dark, 30) << "the text is drawn";
  for (int y = 100; y < 125; ++y) EXPECT_EQ(PixelOf(*bmp, 5, y), clear);
}

// Each kind of record the player draws, alone in a small picture (the fuzzer's seeds: with
// LW_WRITE_WMF_SEEDS set to a folder, this writes them there).
TEST(WmfPlayer, EachKindOfRecordPlays) {
  const char* folder = std::getenv("LW_WRITE_WMF_SEEDS");
  for (const auto& [name, file] : lwtest::WmfSeeds()) {
    SCOPED_TRACE(name);
    auto bmp = Decode(file);
    ASSERT_EQ(bmp->GetLastStatus(), Ok);
    EXPECT_GT(bmp->GetWidth(), 0u);
    int drawn = 0;
    for (UINT y = 0; y < bmp->GetHeight(); ++y)
      for (UINT x = 0; x < bmp->GetWidth(); ++x) drawn += PixelOf(*bmp, int(x), int(y)) != 0u;
    EXPECT_GT(drawn, 0) << "something is drawn";
    if (folder) {
      std::ofstream out(std::string(folder) + "/" + name + ".wmf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
  }
}

// Text is read in its font's character set: the same bytes in a Shift-JIS font and in an ANSI
// font are different characters.
TEST(WmfPlayer, TextIsReadInItsFontsCharacterSet) {
  auto picture = [](uint8_t charset) {
    WmfWriter w;
    w.WindowExt(120, 40).Font(-24, charset, "WenQuanYi Zen Hei").Select(0).TextOut(4, 4, "\x93\xfa\x96\x7b");
    return Decode(w.Finish(96, 0, 0, 120, 40));
  };
  auto japanese = picture(128), ansi = picture(0);
  ASSERT_EQ(japanese->GetLastStatus(), Ok);
  ASSERT_EQ(ansi->GetLastStatus(), Ok);
  int inkJapanese = 0, inkAnsi = 0, differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const ARGB a = PixelOf(*japanese, x, y), b = PixelOf(*ansi, x, y);
      inkJapanese += a != 0u, inkAnsi += b != 0u, differ += a != b;
    }
  EXPECT_GT(inkJapanese, 40);
  EXPECT_GT(inkAnsi, 10);
  EXPECT_GT(differ, 40);
}

// Regions: filled where their scans say, and as the clip, only their rectangles are drawn on.
TEST(WmfPlayer, RegionsFillAndClipWhereTheirScansSay) {
  WmfWriter w;
  w.WindowExt(40, 20);
  w.Region({{0, 0, 20, 10}}).Region({{20, 10, 40, 20}});                        // 0 top left, 1 bottom right
  w.Brush(BS_SOLID, kGreen).Brush(BS_SOLID, kRed).Pen(PS_NULL, 0, 0);          // 2, 3, 4
  w.Words(0x0228, {0, 2});                                                     // FILLREGION top left, green
  w.Words(0x012C, {1}).Select(3).Select(4).Rectangle(0, 0, 40, 20);            // clipped to the bottom right
  auto bmp = Decode(w.Finish(96, 0, 0, 40, 20));
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*bmp, 10, 5), Argb(kGreen));
  EXPECT_EQ(PixelOf(*bmp, 30, 15), Argb(kRed));
  EXPECT_EQ(PixelOf(*bmp, 30, 5), 0u);
  EXPECT_EQ(PixelOf(*bmp, 10, 15), 0u);
}

// Objects take the lowest free slot; selecting an empty or unknown slot changes nothing.
TEST(WmfPlayer, ObjectsTakeTheLowestFreeSlot) {
  WmfWriter w;
  w.WindowExt(40, 20);
  w.Pen(PS_NULL, 0, 0).Brush(BS_SOLID, kRed).Brush(BS_SOLID, kGreen);  // 0, 1, 2
  w.Delete(1).Brush(BS_SOLID, kBlue);                                    // the blue brush is 1
  w.Select(0).Select(1).Rectangle(0, 0, 20, 20);
  w.Delete(2).Select(2).Select(400).Delete(65535);                      // ignored: blue stays
  w.Rectangle(20, 0, 40, 20);
  auto bmp = Decode(w.Finish(96, 0, 0, 40, 20));
  ASSERT_EQ(bmp->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*bmp, 10, 10), Argb(kBlue));
  EXPECT_EQ(PixelOf(*bmp, 30, 10), Argb(kBlue));
}

// A file without a placeable header is a picture of its window at a unit a pixel, or of what
// it draws when it sets no window.
TEST(WmfPlayer, AFileWithoutAFrameIsMeasuredByItsWindowOrItsDrawing) {
  WmfWriter windowed;
  windowed.WindowOrg(100, 50).WindowExt(300, 120).Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, kRed).Select(1);
  windowed.Rectangle(100, 50, 250, 170);
  auto a = Decode(windowed.Finish());
  ASSERT_EQ(a->GetLastStatus(), Ok);
  EXPECT_EQ(a->GetWidth(), 300u);
  EXPECT_EQ(a->GetHeight(), 120u);
  EXPECT_EQ(PixelOf(*a, 1, 1), Argb(kRed));
  EXPECT_EQ(PixelOf(*a, 100, 60), Argb(kRed));
  EXPECT_EQ(PixelOf(*a, 290, 60), 0u);

  WmfWriter drawn;
  drawn.Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, kGreen).Select(1).Rectangle(10, 20, 60, 50);
  auto b = Decode(drawn.Finish());
  ASSERT_EQ(b->GetLastStatus(), Ok);
  EXPECT_EQ(b->GetWidth(), 51u);
  EXPECT_EQ(b->GetHeight(), 31u);
  EXPECT_EQ(PixelOf(*b, 25, 15), Argb(kGreen));

  // Drawing across the whole 16-bit plane with no window: past the decoding budget.
  WmfWriter huge;
  huge.Rectangle(-32768, -32768, 32767, 32767);
  auto c = Decode(huge.Finish());
  EXPECT_EQ(c->GetLastStatus(), OutOfMemory);
  EXPECT_EQ(c->LwGetRefusal(), LwImageRefusal::TooLarge);
}

// Files of a few hundred bytes to a few megabytes that took a naive player minutes or gigabytes:
// each is drawn within the budgets or refused as too large or too complex, never called damaged
// (the test program's own time-out is the safety net for one that would run away).
TEST(WmfPlayer, CraftedFilesDecodeWithinTheBudgetsOrAreRefused) {
  const struct {
    const char* name;
    std::function<Bytes()> make;
  } cases[] = {
      {"polypolygon of 16,000 triangles",
       [] {
         std::vector<std::vector<WmfWriter::Point>> polygons;
         for (int i = 0; i < 16000; ++i) polygons.push_back({{i % 1000, 0}, {i % 1000 + 5, 900}, {0, i % 900}});
         WmfWriter w;
         w.WindowExt(1000, 1000).Brush(BS_SOLID, kRed).Select(0).PolyPolygon(polygons);
         return w.Finish(1440, 0, 0, 1440, 1440);
       }},
      {"polypolygon whose counts lie",
       [] {
         WmfWriter w;
         std::vector<int> words{20000};
         for (int i = 0; i < 20000; ++i) words.push_back(0xFFFF);
         w.WindowExt(100, 100).Words(0x0538, words);
         w.Words(0x0538, {3, 0x5555, 0x5555, 0x5556, 0, 0, 10, 10});  // 65,536 points in 16 bits
         return w.Finish(96, 0, 0, 100, 100);
       }},
      {"window of 1 x 1 around a rectangle of 65,536",
       [] {
         WmfWriter w;
         w.WindowOrg(0, 0).WindowExt(1, 1).Pen(PS_SOLID, 1, kBlue).Select(0).Rectangle(-32768, -32768, 32767, 32767);
         return w.Finish(1440, 0, 0, 1440, 1440);
       }},
      {"font height of -32,767",
       [] {
         WmfWriter w;
         w.WindowExt(1000, 1000).Font(-32767, 0, "Liberation Serif").Select(0).TextOut(0, 0, "WWWWWWWWWW");
         return w.Finish(1440, 0, 0, 1440, 1440);
       }},
      {"polyline of 32,767 points with a wide pen",
       [] {
         std::vector<WmfWriter::Point> pts;
         for (int i = 0; i < 32767; ++i) pts.push_back({(i * 37) % 1000, (i * 91) % 1000});
         WmfWriter w;
         w.WindowExt(1000, 1000).Pen(PS_SOLID, 32767, kBlue).Select(0).Polyline(pts);
         return w.Finish(1440, 0, 0, 1440, 1440);
       }},
      {"100,000 nested saved states",
       [] {
         WmfWriter w;
         w.WindowExt(100, 100);
         for (int i = 0; i < 100000; ++i) w.SaveDC();
         w.Brush(BS_SOLID, kRed).Select(0).Rectangle(0, 0, 50, 50);
         for (int i = 0; i < 100000; ++i) w.RestoreDC(-1);
         return w.Finish(96, 0, 0, 100, 100);
       }},
      {"a megabyte of text",
       [] {
         WmfWriter w;
         w.WindowExt(1000, 1000).Font(-12, 0, "Liberation Sans").Select(0);
         const std::string line(65534, 'W');
         for (int i = 0; i < 16; ++i) w.TextOut(0, i * 12, line);
         return w.Finish(1440, 0, 0, 1440, 1440);
       }},
      {"a million rectangles",
       [] {
         WmfWriter w;
         w.WindowExt(1000, 1000).Brush(BS_SOLID, kRed).Select(0);
         for (int i = 0; i < 1000000; ++i) w.Rectangle(i % 900, (i / 7) % 900, i % 900 + 100, (i / 7) % 900 + 100);
         return w.Finish(1440, 0, 0, 1440, 1440);
       }},
      {"a frame of 8192 x 8192 pixels",
       [] {
         WmfWriter w;
         w.Brush(BS_SOLID, kRed).Select(0).Ellipse(0, 0, 8192, 8192);
         return w.Finish(96, 0, 0, 8192, 8192);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = c.make();
    auto bmp = Decode(file);
    const Status status = bmp->GetLastStatus();
    if (status == Ok) {
      EXPECT_GT(bmp->GetWidth(), 0u);
    } else {
      EXPECT_EQ(status, OutOfMemory);
      const LwImageRefusal why = bmp->LwGetRefusal();
      EXPECT_TRUE(why == LwImageRefusal::TooLarge || why == LwImageRefusal::TooComplex);
    }
  }
}

// Records past the end of the file, records of no size, object counts that lie and indexes out
// of range: the file fails as damaged or keeps what was drawn before the damage.
TEST(WmfPlayer, DamagedFilesFailOrKeepWhatCameBefore) {
  auto redLeftHalf = [] {
    WmfWriter w;
    w.WindowExt(40, 20).Pen(PS_NULL, 0, 0).Select(0).Brush(BS_SOLID, kRed).Select(1).Rectangle(0, 0, 20, 20);
    return w;
  };
  // A record running past the end after the red rectangle: the rectangle is kept.
  Bytes pastEnd = redLeftHalf().Words(0x041B, {20, 40, 0, 20}).Finish(96, 0, 0, 40, 20);
  pastEnd[pastEnd.size() - 6 - 14 + 1] = 0x40;  // the last rectangle's size: 16,387 words
  auto a = Decode(pastEnd);
  ASSERT_EQ(a->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*a, 10, 10), Argb(kRed));
  EXPECT_EQ(PixelOf(*a, 30, 10), 0u);

  // A first record of no size: nothing came before.
  Bytes zero = WmfWriter().Rectangle(0, 0, 10, 10).Finish(96, 0, 0, 10, 10);
  for (size_t at = 22 + 18; at < 22 + 18 + 4; ++at) zero[at] = 0;
  EXPECT_EQ(Decode(zero)->GetLastStatus(), GenericError);

  // No objects in the header: the brush has no slot and the rectangle is not red.
  auto none = Decode(redLeftHalf().Finish(96, 0, 0, 40, 20, 0));
  ASSERT_EQ(none->GetLastStatus(), Ok);
  EXPECT_NE(PixelOf(*none, 10, 10), Argb(kRed));
  // Far more objects than the records make: the table is only as large as they need.
  auto many = Decode(redLeftHalf().Finish(96, 0, 0, 40, 20, 65535));
  ASSERT_EQ(many->GetLastStatus(), Ok);
  EXPECT_EQ(PixelOf(*many, 10, 10), Argb(kRed));

  // Regions, fonts and pattern brushes cut short, and objects of every index selected and
  // deleted, around the whole picture: every prefix and a few thousand damaged copies are played
  // (the sanitizers watch).
  const Bytes whole = ShapesPicture();
  for (size_t n = 0; n < whole.size(); n += 7) {
    auto bmp = Decode(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    if (bmp->GetLastStatus() == Ok) EXPECT_GT(bmp->GetWidth(), 0u);
  }
  std::mt19937 random(7);
  for (int i = 0; i < 1500; ++i) {
    Bytes copy = whole;
    for (int k = 0; k < 4; ++k) copy[22 + 18 + random() % (copy.size() - 40)] = uint8_t(random());
    auto bmp = Decode(copy);
    if (bmp->GetLastStatus() == Ok) EXPECT_GT(bmp->GetWidth(), 0u);
  }
}

}  // namespace
