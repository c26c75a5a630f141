// The EMF record player: shapes, text and bitmaps drawn where their pens and brushes say, the
// world transform and the mapping modes, the frame placed at the picture's origin; crafted files
// (huge fonts, markup in text, huge frames, many records, lying bitmaps) decoded or refused
// within the budgets; damaged files failing cleanly.
#include <GdiplusBitmap.h>
#include <GdiplusDecoders.h>
#include <gtest/gtest.h>

#include "CodecTestKit.h"
#include "EmfFiles.h"
#include "../metafile_canvas.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace Gdiplus;
using lwtest::EmfWriter;

namespace {

using namespace codectest;

// COLORREFs (0x00BBGGRR) and the premultiplied ARGB they draw as.
constexpr uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000, kGreenRef = 0x00FF00;
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

struct Played {
  Status status = GenericError;
  lwmeta::Refusal refusal = lwmeta::Refusal::None;
  Image::LwPixels px;
  uint32_t At(int x, int y) const { return reinterpret_cast<const uint32_t*>(px.Row(y))[x]; }
};

Played Play(const std::vector<uint8_t>& file, const lwmeta::Limits& limits = lwmeta::Limits()) {
  Played p;
  p.status = lwmeta::PlayEmf(file.data(), file.size(), p.px, &p.refusal, limits);
  return p;
}

// Pixels in the box [x0, x1) x [y0, y1) that are not transparent.
int Inked(const Played& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (p.At(x, y) >> 24) != 0;
  return n;
}

// The picture of the first test: every kind of shape in its own cell of a 200 x 150 picture.
std::vector<uint8_t> Shapes() {
  EmfWriter w(200, 150);
  w.CreatePen(1, 0, 3, kBlueRef).CreateBrush(2, 0, kRedRef).CreateBrush(3, 0, kGreenRef);
  w.Select(1).Select(2);
  w.Rectangle(10, 10, 60, 50);
  w.RoundRect(70, 10, 120, 50, 20, 20);
  w.Ellipse(130, 10, 190, 50);
  // Counter-clockwise from the right to the left: the upper halves.
  w.ArcLike(47, 10, 60, 60, 110, 60, 85, 10, 85);   // PIE
  w.ArcLike(46, 70, 60, 120, 110, 120, 85, 70, 85);  // CHORD
  w.Select(3).Poly(3, {{130, 60}, {190, 60}, {160, 110}});  // POLYGON
  w.Select(0x80000008).Select(2);                           // NULL_PEN
  w.PolyPoly(8, {4, 4}, {{10, 120}, {30, 120}, {30, 140}, {10, 140}, {40, 120}, {60, 120}, {60, 140}, {40, 140}});
  w.CreateFont(4, -20, u"DejaVu Sans").Select(4).SetBkMode(1).SetTextColor(0);
  w.TextOutW(70, 120, u"Hello");
  const auto dib = lwtest::MakeDib32(4, 4, [](int32_t, int32_t y) { return y < 2 ? 0xFFFF00u : 0x00FFFFu; });
  w.StretchDibits(140, 120, 40, 20, dib.first, dib.second);
  return w.Bytes();
}

TEST(EmfPlayer, ShapesTextAndBitmapsAreDrawnWithTheirPensAndBrushes) {
  const Played p = Play(Shapes());
  ASSERT_EQ(p.status, Ok);
  ASSERT_EQ(p.px.width, 200);
  ASSERT_EQ(p.px.height, 150);
  EXPECT_EQ(p.px.format, PixelFormat32bppPARGB);
  EXPECT_FLOAT_EQ(p.px.dpiX, 96.0f);
  const struct {
    const char* what;
    int x, y;
    uint32_t pixel;
  } expected[] = {
      {"rectangle inside", 35, 30, kRed},
      {"rectangle's left edge", 10, 30, kBlue},
      {"rectangle's top edge", 35, 10, kBlue},
      {"outside everything", 65, 5, 0},
      {"round rectangle inside", 95, 30, kRed},
      {"round rectangle's edge", 95, 10, kBlue},
      {"round rectangle's cut corner", 71, 11, 0},
      {"ellipse inside", 160, 30, kRed},
      {"ellipse's bounding corner", 131, 11, 0},
      {"pie's upper half", 35, 70, kRed},
      {"pie's lower half", 35, 100, 0},
      {"chord's upper half", 95, 70, kRed},
      {"chord's lower half", 95, 100, 0},
      {"polygon", 160, 70, kGreen},
      {"polygon's outside", 135, 100, 0},
      {"first square", 20, 130, kRed},
      {"between the squares", 35, 130, 0},
      {"second square", 50, 130, kRed},
      {"bitmap's top", 160, 124, 0xFFFFFF00},
      {"bitmap's bottom", 160, 136, 0xFF00FFFF},
  };
  for (const auto& e : expected) EXPECT_EQ(p.At(e.x, e.y), e.pixel) << e.what;
  EXPECT_GT(Inked(p, 70, 120, 135, 148), 40) << "the text";
}

// The frame's top-left is the picture's origin; the world transform and the mapping modes place
// the logical units.
TEST(EmfPlayer, FrameTransformAndMapModesPlaceTheDrawing) {
  const auto redSquare = [](EmfWriter& w, int32_t l, int32_t t, int32_t r, int32_t b) {
    w.CreateBrush(1, 0, kRedRef).Select(1).Select(0x80000008).Rectangle(l, t, r, b);
  };
  const struct {
    const char* name;
    std::function<void(EmfWriter&)> draw;
    int insideX, insideY, outsideX, outsideY;
  } cases[] = {
      {"world transform: twice the size, 10 to the right",
       [&](EmfWriter& w) {
         w.SetWorldTransform(2, 0, 0, 2, 10, 0);
         redSquare(w, 0, 0, 20, 20);
       },
       45, 35, 55, 20},
      {"anisotropic: a tenth",
       [&](EmfWriter& w) {
         w.SetMapMode(lwmeta::gdi::MM_ANISOTROPIC).SetWindowExt(1000, 1000).SetViewportExt(100, 100);
         redSquare(w, 0, 0, 500, 500);
       },
       45, 45, 55, 55},
      {"tenths of a millimetre, y upwards",
       [&](EmfWriter& w) {
         w.SetMapMode(lwmeta::gdi::MM_LOMETRIC);
         redSquare(w, 0, 0, 254, -254);  // an inch: 96 pixels
       },
       90, 90, 100, 100},
      {"window origin",
       [&](EmfWriter& w) {
         w.SetWindowOrg(-30, -30);
         redSquare(w, 0, 0, 20, 20);
       },
       45, 45, 25, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter w(200, 200);
    c.draw(w);
    const Played p = Play(w.Bytes());
    ASSERT_EQ(p.status, Ok);
    EXPECT_EQ(p.At(c.insideX, c.insideY), kRed);
    EXPECT_EQ(p.At(c.outsideX, c.outsideY), 0u);
  }

  // A frame from (1 inch, 1 inch): the device's pixel (96, 96) is the picture's (0, 0).
  EmfWriter w(100, 100);
  redSquare(w, 96, 96, 146, 146);
  std::vector<uint8_t> file = w.Bytes();
  for (size_t at : {24u, 28u, 32u, 36u}) {
    uint32_t v = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                 uint32_t(file[at + 3]) << 24;
    v += 2540;
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  }
  const Played p = Play(file);
  ASSERT_EQ(p.status, Ok);
  EXPECT_EQ(p.px.width, 100);
  EXPECT_EQ(p.At(40, 40), kRed);
  EXPECT_EQ(p.At(60, 60), 0u);
}

// One small file per record type the player draws (also written as the fuzzer's seeds: set
// LW_WRITE_EMF_SEEDS to a folder and run this test).
// A file of the table, and where it must show what colour (x < 0: anything drawn will do).
struct RecordFile {
  std::string name;
  std::vector<uint8_t> file;
  int x = -1, y = -1;
  uint32_t pixel = 0;
};

std::vector<RecordFile> OneFilePerRecord() {
  std::vector<RecordFile> files;
  const auto add = [&files](const char* name, const std::function<void(EmfWriter&)>& draw, int x = -1, int y = -1,
                            uint32_t pixel = 0) {
    EmfWriter w(32, 32);
    w.CreatePen(1, 0, 2, kBlueRef).CreateBrush(2, 0, kRedRef).Select(1).Select(2);
    draw(w);
    files.push_back({name, w.Bytes(), x, y, pixel});
  };
  const std::vector<std::pair<int32_t, int32_t>> four = {{2, 2}, {20, 4}, {28, 28}, {4, 20}};
  const std::vector<std::pair<int32_t, int32_t>> seven = {{2, 2}, {8, 20}, {16, 2}, {20, 20}, {24, 28}, {28, 2}, {30, 30}};
  add("rectangle", [](EmfWriter& w) { w.Rectangle(2, 2, 30, 30); });
  add("ellipse", [](EmfWriter& w) { w.Ellipse(2, 2, 30, 30); });
  add("roundrect", [](EmfWriter& w) { w.RoundRect(2, 2, 30, 30, 8, 8); });
  for (const auto& [name, type] : {std::pair{"arc", 45u}, {"chord", 46u}, {"pie", 47u}, {"arcto", 55u}})
    add(name, [type = type](EmfWriter& w) { w.ArcLike(type, 2, 2, 30, 30, 30, 16, 2, 16); });
  for (const auto& [name, type] : {std::pair{"polybezier", 2u}, {"polygon", 3u}, {"polyline", 4u}, {"polybezier16", 85u},
                                   {"polygon16", 86u}, {"polyline16", 87u}})
    add(name, [&, type = type](EmfWriter& w) { w.Poly(type, type == 2 || type == 85 ? seven : four); });
  for (const auto& [name, type] :
       {std::pair{"polybezierto", 5u}, {"polylineto", 6u}, {"polybezierto16", 88u}, {"polylineto16", 89u}})
    add(name, [&, type = type](EmfWriter& w) {
      w.Record(27, {2, 2});  // MOVETOEX
      w.Poly(type, {{8, 20}, {16, 2}, {20, 20}});
    });
  for (const auto& [name, type] :
       {std::pair{"polypolyline", 7u}, {"polypolygon", 8u}, {"polypolyline16", 90u}, {"polypolygon16", 91u}})
    add(name, [&, type = type](EmfWriter& w) { w.PolyPoly(type, {2, 2}, four); });
  add("polydraw", [](EmfWriter& w) {
    w.Record(56, {0, 0, 32, 32, 4, 2, 2, 20, 4, 28, 28, 4, 20, 0x03020206});  // move, line, line, line+close
  });
  add("lineto", [](EmfWriter& w) { w.Record(27, {2, 2}).Record(54, {30, 30}); });
  add("anglearc", [](EmfWriter& w) { w.Record(41, {16, 16, 10, 0, 0x43870000}); });  // 0 to 270 degrees
  add("setpixel", [](EmfWriter& w) { w.Record(15, {5, 5, 0x00FF00}); });
  add("path", [](EmfWriter& w) {
    w.Record(59, {}).Rectangle(4, 4, 20, 20).Record(61, {}).Record(60, {}).Record(63, {});  // stroke and fill
  });
  add("clippath", [](EmfWriter& w) {
    w.Record(59, {}).Ellipse(4, 4, 28, 28).Record(60, {}).Record(67, {5}).Rectangle(0, 0, 32, 32);
  });
  add("cliprects", [](EmfWriter& w) {
    w.Record(30, {4, 4, 28, 28}).Record(29, {10, 10, 20, 20}).Rectangle(0, 0, 32, 32);
  });
  add("fillrgn", [](EmfWriter& w) { w.RegionRecord(71, 0x80000004, {{2, 2, 10, 10}, {12, 12, 30, 30}}); });
  add("paintrgn", [](EmfWriter& w) { w.RegionRecord(74, 0, {{2, 2, 10, 10}}); });
  add("invertrgn", [](EmfWriter& w) { w.RegionRecord(73, 0, {{2, 2, 10, 10}}); });
  add("selectcliprgn", [](EmfWriter& w) { w.RegionRecord(75, 5, {{0, 0, 16, 16}}).Rectangle(0, 0, 32, 32); });
  add("text", [](EmfWriter& w) { w.CreateFont(3, -12, u"DejaVu Sans").Select(3).TextOutW(2, 2, u"Ag", 0, {8, 8}); });
  add("texta", [](EmfWriter& w) { w.TextOutA(2, 2, "A\x80\x93"); });
  add("stretchdibits", [](EmfWriter& w) {
    const auto dib = lwtest::MakeDib32(2, 2, [](int32_t x, int32_t) { return x ? 0xFFu : 0xFF00u; });
    w.StretchDibits(0, 0, 32, 32, dib.first, dib.second);
  });
  add("dibpatternbrush", [](EmfWriter& w) {
    const auto dib = lwtest::MakeDib32(2, 2, [](int32_t x, int32_t y) { return (x + y) % 2 ? 0xFFu : 0xFF00u; });
    w.CreateDibBrush(3, dib.first, dib.second).Select(3).Rectangle(0, 0, 32, 32);
  });
  add("hatchbrush", [](EmfWriter& w) { w.CreateBrush(3, 2, 0, 5).Select(3).Rectangle(0, 0, 32, 32); });
  add("extcreatepen", [](EmfWriter& w) {
    // Geometric, user-styled, flat caps, 3 wide, green; dashes of 4 and 2.
    w.Record(95, {3, 0, 0, 0, 0, 0x00010207, 3, 0, 0x00FF00, 0, 2, 4, 2}).Select(3).Record(27, {2, 16}).Record(54, {30, 16});
  });
  add("savedc", [](EmfWriter& w) {
    w.Record(33, {}).SetWorldTransform(0.5f, 0, 0, 0.5f, 0, 0).Record(34, {0xFFFFFFFF}).Rectangle(2, 2, 30, 30);
  });
  add("bitblt", [](EmfWriter& w) {
    // A pattern fill (no bitmap) of the selected brush: PATCOPY.
    std::vector<uint32_t> words = {0, 0, 31, 31, 4, 4, 20, 20, 0x00F00021, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0,
                                   0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> body;
    for (uint32_t v : words)
      for (int i = 0; i < 4; ++i) body.push_back(uint8_t(v >> (8 * i)));
    w.Record(76, body);
  });
  // Bitmaps: green top row, blue bottom row.
  const auto dib = lwtest::MakeDib32(2, 2, [](int32_t, int32_t y) { return y ? 0x0000FFu : 0x00FF00u; });
  const uint32_t one = 0x3F800000;  // 1.0f
  add("bitblt-dib", [&](EmfWriter& w) {
    w.DibRecord(76, {0, 0, 1, 1, 0, 0, 2, 2, 0x00CC0020, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0}, 84, dib.first,
                dib.second);
  }, 0, 1, kBlue);
  add("stretchblt", [&](EmfWriter& w) {
    w.DibRecord(77, {0, 0, 31, 31, 0, 0, 32, 32, 0x00CC0020, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}, 84,
                dib.first, dib.second);
  }, 16, 24, kBlue);
  add("alphablend-opaque", [&](EmfWriter& w) {
    w.DibRecord(114, {0, 0, 31, 31, 0, 0, 32, 32, 0x00FF0000, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}, 84,
                dib.first, dib.second);
  }, 16, 8, kGreen);
  add("setdibitstodevice", [&](EmfWriter& w) {
    w.DibRecord(80, {0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 2}, 48, dib.first, dib.second);
  }, 1, 1, kBlue);
  add("monobrush", [](EmfWriter& w) {
    std::vector<uint8_t> info = {40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 1, 0};
    info.resize(40, 0);
    for (uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0}) info.push_back(v);  // black, white
    std::vector<uint8_t> bits;
    for (int row = 0; row < 8; ++row) bits.insert(bits.end(), {0xAA, 0, 0, 0});
    w.CreateDibBrush(3, info, bits, 93).Select(3).Rectangle(0, 0, 32, 32);
  });
  add("polytextout", [](EmfWriter& w) {
    std::vector<uint32_t> words = {0, 0, 32, 32, 1, one, one, 1, 2, 2, 2, 80, 0, 0, 0, 32, 32, 0, 'A' | 'g' << 16};
    std::vector<uint8_t> body;
    for (uint32_t v : words)
      for (int i = 0; i < 4; ++i) body.push_back(uint8_t(v >> (8 * i)));
    w.CreateFont(3, -16, u"DejaVu Sans").Select(3).Record(97, body);
  });
  add("framergn", [](EmfWriter& w) { w.RegionRecord(72, 0x80000004, {{4, 4, 28, 28}}); }, 4, 16, 0xFF000000);
  add("offsetcliprgn", [](EmfWriter& w) {
    w.Record(30, {0, 0, 10, 10}).Record(26, {10, 10}).Rectangle(0, 0, 32, 32);
  }, 15, 15, kRed);
  add("scaleviewportext", [](EmfWriter& w) {
    w.SetMapMode(lwmeta::gdi::MM_ANISOTROPIC).SetWindowExt(10, 10).SetViewportExt(10, 10);
    w.Record(31, {1, 2, 1, 2}).Select(0x80000008).Rectangle(0, 0, 40, 40);  // half: 20 x 20
  }, 25, 25, 0);
  add("modifyworldtransform", [](EmfWriter& w) {
    w.Record(36, {0x40000000, 0, 0, 0x40000000, 0, 0, 4}).Select(0x80000008).Rectangle(0, 0, 10, 10);  // twice
  }, 15, 15, kRed);
  add("fillpath", [](EmfWriter& w) { w.Record(59, {}).Ellipse(2, 2, 30, 30).Record(60, {}).Record(62, {}); }, 16, 16,
      kRed);
  add("strokepath", [](EmfWriter& w) { w.Record(59, {}).Rectangle(2, 2, 30, 30).Record(60, {}).Record(64, {}); }, 16,
      16, 0);
  add("widenpath", [](EmfWriter& w) {
    w.Record(59, {}).Rectangle(4, 4, 28, 28).Record(60, {}).Record(66, {}).Record(62, {});
  });
  add("flattenpath", [](EmfWriter& w) {
    w.Record(59, {}).Ellipse(2, 2, 30, 30).Record(60, {}).Record(65, {}).Record(62, {});
  }, 16, 16, kRed);
  add("abortpath", [](EmfWriter& w) {
    w.Record(59, {}).Ellipse(2, 2, 30, 30).Record(68, {}).Select(0x80000008).Rectangle(0, 0, 32, 32);
  }, 1, 1, kRed);
  add("metargn", [](EmfWriter& w) {
    w.Record(30, {0, 0, 16, 16}).Record(28, {}).Record(75, {0, 5}).Rectangle(0, 0, 32, 32);
  }, 24, 24, 0);
  add("palette", [](EmfWriter& w) {
    w.Record(49, {3, 0x00010300, 0x000000FF}).Record(48, {3}).Record(52, {}).Rectangle(0, 0, 32, 32);
  }, 16, 16, kRed);
  return files;
}

TEST(EmfPlayer, EveryDrawingRecordPlaysAlone) {
  const char* seeds = std::getenv("LW_WRITE_EMF_SEEDS");
  for (const RecordFile& f : OneFilePerRecord()) {
    SCOPED_TRACE(f.name);
    const Played p = Play(f.file);
    ASSERT_EQ(p.status, Ok);
    EXPECT_GT(Inked(p, 0, 0, 32, 32), 0) << "something is drawn";
    if (f.x >= 0) EXPECT_EQ(p.At(f.x, f.y), f.pixel);
    if (seeds) std::ofstream(std::string(seeds) + "/" + f.name + ".emf", std::ios::binary)
                   .write(reinterpret_cast<const char*>(f.file.data()), std::streamsize(f.file.size()));
  }
}

// Files made to take the old converter's time and memory, or to break out of its text: each
// decodes, or is refused as too large or too complex; none is damaged and none crashes.
TEST(EmfPlayer, CraftedFilesDecodeOrAreRefused) {
  const auto textFile = [](int32_t height, const std::u16string& text) {
    EmfWriter w(200, 60);
    w.CreateFont(1, height, u"DejaVu Sans").Select(1).SetBkMode(1);
    w.TextOutW(10, 10, text);
    return w.Bytes();
  };
  const auto dib = [] {
    EmfWriter w(64, 64);
    auto small = lwtest::MakeDib32(2, 2, [](int32_t, int32_t) { return 0xFFu; });
    for (int i : {4, 8}) small.first[i + 1] = 0x40, small.first[i] = 0;  // 16,384 x 16,384
    w.StretchDibits(0, 0, 64, 64, small.first, small.second);
    return w.Bytes();
  };
  const auto manyRectangles = [] {
    EmfWriter w(100, 100);
    w.CreateBrush(1, 0, kRedRef).Select(1);
    for (int i = 0; i < 1'000'000; ++i) w.Rectangle(i % 90, i % 80, i % 90 + 10, i % 80 + 20);
    return w.Bytes();
  };
  const auto manyPolygons = [] {
    EmfWriter w(100, 100);
    w.CreateBrush(1, 0, kRedRef).Select(1);
    std::vector<uint32_t> counts(1'000'000, 3);
    std::vector<std::pair<int32_t, int32_t>> points;
    points.reserve(3'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
      points.emplace_back(i % 90, 0);
      points.emplace_back(i % 90 + 10, 50);
      points.emplace_back(i % 90, 90);
    }
    w.PolyPoly(91, counts, points);
    return w.Bytes();
  };
  const auto hugeFrame = [] {
    EmfWriter w(8192, 8192);
    w.CreateBrush(1, 0, kRedRef).Select(1).Rectangle(0, 0, 8000, 8000);
    return w.Bytes();
  };
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    bool inked;  // the text is drawn: some pixels of the first 200 x 60
  } cases[] = {
      {"font 2,000,000 units high", textFile(2'000'000, u"Hg"), false},
      {"font -2,000,000 units high", textFile(-2'000'000, u"Hg"), false},
      {"text holding markup", textFile(-20, u"a < b & c ]]> <rect width=\"99\"/>"), true},
      {"an 8192 x 8192 frame", hugeFrame(), false},
      {"a bitmap claiming 16,384 x 16,384 pixels", dib(), false},
      {"10^6 rectangles", manyRectangles(), false},
      {"10^6 polygons in one record", manyPolygons(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Played p = Play(c.file);
    if (p.status == Ok) {
      if (c.inked) EXPECT_GT(Inked(p, 0, 0, 200, 60), 50);
    } else {
      EXPECT_EQ(p.status, OutOfMemory);
      EXPECT_TRUE(p.refusal == lwmeta::Refusal::TooLarge || p.refusal == lwmeta::Refusal::TooComplex);
    }
    // Through the image decoder a refusal says why.
    auto bmp = Decode(c.file);
    const Status decoded = bmp->GetLastStatus();
    if (decoded != Ok) {
      EXPECT_EQ(decoded, OutOfMemory);
      EXPECT_NE(bmp->LwGetRefusal(), LwImageRefusal::None);
    }
  }
}

// A budget a file goes past is a refusal, not damage.
TEST(EmfPlayer, PastTheRecordBudgetIsTooComplex) {
  EmfWriter w(50, 50);
  for (int i = 0; i < 100; ++i) w.Rectangle(0, 0, 10, 10);
  lwmeta::Limits limits;
  limits.records = 50;
  const Played p = Play(w.Bytes(), limits);
  EXPECT_EQ(p.status, OutOfMemory);
  EXPECT_EQ(p.refusal, lwmeta::Refusal::TooComplex);
}

// What a record asks the player to build is counted before it is built: a path of curves
// flattened into more lines than memory allows is refused (it was built whole first), and strings
// of one text record that all name one long text read only what is drawn of it, each counted as a
// record (they were each read whole, past any deadline).
TEST(EmfPlayer, WorkARecordAsksForIsCountedBeforeItIsDone) {
  auto put16 = [](std::vector<uint8_t>& b, int v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
  };
  auto put32 = [](std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  {
    // BEGINPATH, POLYBEZIER16 of 100,000 long curves (64 lines each when flattened), ENDPATH,
    // FLATTENPATH: 6.4 million lines, past a budget of 64 MB.
    std::vector<uint8_t> body(16, 0);
    const uint32_t curves = 100'000;
    put32(body, 1 + 3 * curves);
    put16(body, 0), put16(body, 0);
    for (uint32_t i = 0; i < curves; ++i)
      for (const auto& [x, y] : {std::pair{30000, 0}, std::pair{30000, 30000}, std::pair{0, 30000}}) put16(body, x), put16(body, y);
    EmfWriter w(100, 100);
    w.Record(59, {}).Record(88, body).Record(60, {}).Record(65, {});
    lwmeta::Limits limits;
    limits.memoryBytes = uint64_t(64) << 20;
    const Played p = Play(w.Bytes(), limits);
    EXPECT_EQ(p.status, OutOfMemory);
    EXPECT_EQ(p.refusal, lwmeta::Refusal::TooComplex);
  }
  {
    // POLYTEXTOUTW: 5,000 strings, each naming the same text of 1,000,000 units.
    const uint32_t strings = 5'000, units = 1'000'000;
    std::vector<uint8_t> body(16, 0);
    put32(body, 1), put32(body, 0), put32(body, 0), put32(body, strings);
    const uint32_t textAt = 8 + uint32_t(body.size()) + strings * 40;
    for (uint32_t i = 0; i < strings; ++i) {
      put32(body, 0), put32(body, 20), put32(body, units), put32(body, textAt), put32(body, 0);
      for (int k = 0; k < 4; ++k) put32(body, 0);
      put32(body, 0);
    }
    for (uint32_t i = 0; i < units; ++i) put16(body, 'A' + int(i % 26));
    EmfWriter w(100, 40);
    w.Record(97, body);
    const Played p = Play(w.Bytes());
    EXPECT_TRUE(p.status == Ok || (p.status == OutOfMemory && p.refusal == lwmeta::Refusal::TooComplex))
        << p.status;
  }
}

// Pattern brushes live as long as a brush holds them (here each in a saved state after its
// deletion): past half the memory budget the picture is too complex; a few are drawn.
TEST(EmfPlayer, PatternsHeldPastTheMemoryBudgetAreTooComplex) {
  const auto dib = lwtest::MakeDib32(256, 256, [](int32_t x, int32_t) { return x % 2 ? 0xFFu : 0u; });
  lwmeta::Limits limits;
  limits.memoryBytes = uint64_t(4) << 20;  // 2 MiB for patterns: seven of 256 KiB
  for (const int patterns : {12, 3}) {
    SCOPED_TRACE(patterns);
    EmfWriter w(64, 64);
    for (int i = 0; i < patterns; ++i) {
      w.CreateDibBrush(1, dib.first, dib.second).Select(1).Rectangle(0, 0, 64, 64);
      w.Record(33, {}).Select(0x80000000).Delete(1);  // SAVEDC keeps the brush
    }
    const Played p = Play(w.Bytes(), limits);
    if (patterns > 7) {
      EXPECT_EQ(p.status, OutOfMemory);
      EXPECT_EQ(p.refusal, lwmeta::Refusal::TooComplex);
    } else {
      ASSERT_EQ(p.status, Ok);
      EXPECT_EQ(p.At(1, 1), kBlue);  // the pattern's odd columns
      EXPECT_EQ(p.At(2, 1), 0xFF000000u);
    }
  }
}

void Put32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Damaged files fail with GenericError or give what came before them; none crashes or reads
// past its bytes (the sanitizers watch).
TEST(EmfPlayer, DamagedFilesFailCleanly) {
  const std::vector<uint8_t> good = Shapes();
  // Every prefix: no end record, or a record cut short.
  for (size_t n = 0; n < good.size(); ++n) {
    const Played p = Play(std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)));
    EXPECT_NE(p.status, Ok) << n;
  }
  // The first record after the header (CREATEPEN at 88) with lying sizes.
  const auto withSize = [&good](uint32_t size) {
    std::vector<uint8_t> b = good;
    Put32At(b, 92, size);
    return b;
  };
  // A polygon of 4 points claiming 1,000, 2^30 and 2^32 - 1; text whose string lies past its
  // record; a polypolygon whose counts add up to more points than it holds.
  const auto polygon = [](uint32_t count) {
    EmfWriter w(20, 20);
    std::vector<uint8_t> b = w.Poly(3, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Bytes();
    Put32At(b, 88 + 24, count);
    return b;
  };
  const auto text = [](size_t field, uint32_t value) {
    EmfWriter w(20, 20);
    std::vector<uint8_t> b = w.TextOutW(0, 0, u"abc").Bytes();
    Put32At(b, 88 + field, value);
    return b;
  };
  const auto polypolygon = [](uint32_t firstCount) {
    EmfWriter w(20, 20);
    std::vector<uint8_t> b = w.PolyPoly(8, {2, 2}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}).Bytes();
    Put32At(b, 88 + 32, firstCount);
    return b;
  };
  const auto region = [](uint32_t count) {
    EmfWriter w(20, 20);
    std::vector<uint8_t> b = w.RegionRecord(74, 0, {{0, 0, 5, 5}}).Bytes();
    Put32At(b, 88 + 28 + 8, count);
    return b;
  };
  const auto dibOffset = [](uint32_t offset) {
    EmfWriter w(20, 20);
    const auto dib = lwtest::MakeDib32(2, 2, [](int32_t, int32_t) { return 0xFFu; });
    std::vector<uint8_t> b = w.StretchDibits(0, 0, 20, 20, dib.first, dib.second).Bytes();
    Put32At(b, 88 + 56, offset);
    return b;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } damaged[] = {
      {"a record past the end", withSize(0x1000)},
      {"a record of 2^32 - 4 bytes", withSize(0xFFFFFFFC)},
      {"a size not a multiple of 4", withSize(30)},
      {"a record of 4 bytes", withSize(4)},
      {"a record of no bytes", withSize(0)},
      {"no end record", EmfWriter(20, 20).Rectangle(0, 0, 5, 5).Bytes(false)},
      {"a polygon claiming 1,000 points", polygon(1000)},
      {"a polygon claiming 2^30 points", polygon(1u << 30)},
      {"a polygon claiming 2^32 - 1 points", polygon(0xFFFFFFFF)},
      {"text past its record", text(48, 0x7FFFFFF0)},
      {"text of 2^31 characters", text(44, 0x80000000)},
      {"figures claiming more points than there are", polypolygon(0xFFFFFFFF)},
      {"a region claiming 2^28 rectangles", region(1u << 28)},
      {"a bitmap's bits past its record", dibOffset(0xFFFFFFF0)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(Play(d.file).status, GenericError);
    EXPECT_EQ(Decode(d.file)->GetLastStatus(), GenericError);
  }
  // Objects by indexes the table does not have, stock objects past the list, and deleted
  // objects selected again are ignored; the rectangle is drawn with what was selected before.
  EmfWriter w(20, 20);
  w.CreateBrush(1, 0, kRedRef).Select(1).Select(0x80000008);
  w.Select(0).Select(7).Select(0xFFFF).Select(0x800000FF).Record(40, {0}).Record(40, {0x80000004});
  w.CreateBrush(2, 0, kGreenRef).Delete(2).Select(2);
  w.CreateBrush(60000, 0, kGreenRef).Select(60000);  // past the header's table of 3
  w.Rectangle(0, 0, 20, 20);
  const Played p = Play(w.Bytes(true, 3));
  ASSERT_EQ(p.status, Ok);
  EXPECT_EQ(p.At(10, 10), kRed);
}

}  // namespace
