// The canvas that metafile records are played into: shapes with known pens and brushes land on known pixels, the
// mapping modes and transforms place them, saved states and clips come back, text and bitmaps are drawn where GDI draws
// them, and every budget ends in a refusal, never a hang.
#include "../metafile_canvas.h"

#include <fontfiles.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Gdiplus;
using namespace Gdiplus::lwmeta;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
constexpr uint32_t kRedRef = 0x0000FF, kBlueRef = 0xFF0000, kGreenRef = 0x00FF00;

uint32_t At(const Image::LwPixels& px, int x, int y) { return reinterpret_cast<const uint32_t*>(px.Row(y))[x]; }

// Writes the picture to /tmp when LW_CANVAS_DUMP is set, to look at.
void Dump(const Image::LwPixels& px, const std::string& name) {
  if (!std::getenv("LW_CANVAS_DUMP")) return;
  std::vector<BYTE> png;
  if (lwimg::EncodePng(px, png) != Ok) return;
  if (FILE* f = std::fopen(("/tmp/canvas_" + name + ".png").c_str(), "wb")) {
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  }
}

LogPen Pen(uint32_t color, double width = 0, uint32_t style = gdi::PS_SOLID) {
  LogPen p;
  p.color = color;
  p.width = width;
  p.style = style;
  return p;
}
LogPen NullPen() { return Pen(0, 0, gdi::PS_NULL); }
LogBrush Brush(uint32_t color, uint32_t style = gdi::BS_SOLID, uint32_t hatch = 0) {
  LogBrush b;
  b.color = color;
  b.style = style;
  b.hatch = hatch;
  return b;
}
LogBrush NullBrush() { return Brush(0, gdi::BS_NULL); }

struct Probe {
  int x, y;
  uint32_t color;
};

Image::LwPixels Draw(int w, int h, uint32_t bg, const std::function<void(Canvas&)>& draw, const Limits& limits = {}) {
  Canvas c(w, h, bg, limits);
  draw(c);
  Image::LwPixels px;
  EXPECT_TRUE(c.Finish(px));
  return px;
}

void ExpectProbes(const Image::LwPixels& px, const std::vector<Probe>& probes, const std::string& name) {
  for (const Probe& p : probes) EXPECT_EQ(At(px, p.x, p.y), p.color) << name << " at " << p.x << "," << p.y;
}

// The box of the pixels drawn in a colour other than the background.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};
Ink InkOf(const Image::LwPixels& px, uint32_t background) {
  Ink k;
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x)
      if (At(px, x, y) != background) {
        k.x0 = std::min(k.x0, x);
        k.y0 = std::min(k.y0, y);
        k.x1 = std::max(k.x1, x);
        k.y1 = std::max(k.y1, y);
        ++k.count;
      }
  return k;
}

bool HaveFonts() {
  std::string path;
  int index;
  return LwResolveFontFile(L"Arial", 400, false, 1, &path, &index);
}

// --- Shapes ------------------------------------------------------------------------------------

TEST(MetafileCanvasShapes, FilledByTheBrushOutlinedByThePenNothingOutside) {
  const struct Case {
    const char* name;
    std::function<void(Canvas&)> draw;
    std::vector<Probe> probes;
  } cases[] = {
      {"rectangle filled",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.Rectangle({10, 10, 30, 30});
       },
       // GDI's box leaves out its right column and bottom row, and without a pen one more.
       {{10, 10, kRed},
        {28, 28, kRed},
        {20, 20, kRed},
        {9, 20, kWhite},
        {29, 20, kWhite},
        {20, 9, kWhite},
        {20, 29, kWhite}}},
      {"rectangle outlined",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef));
         c.SelectBrush(NullBrush());
         c.Rectangle({10, 10, 30, 30});
       },
       {{10, 20, kBlue},
        {20, 10, kBlue},
        {29, 20, kBlue},
        {20, 29, kBlue},
        {20, 20, kWhite},
        {9, 20, kWhite},
        {20, 9, kWhite},
        {30, 20, kWhite},
        {20, 30, kWhite}}},
      {"rectangle filled and outlined",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef));
         c.SelectBrush(Brush(kRedRef));
         c.Rectangle({10, 10, 30, 30});
       },
       {{10, 20, kBlue}, {29, 20, kBlue}, {20, 20, kRed}, {11, 11, kRed}, {28, 28, kRed}, {5, 5, kWhite}}},
      {"ellipse",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.Ellipse({0, 0, 40, 40});
       },
       {{20, 20, kRed}, {2, 20, kRed}, {20, 37, kRed}, {2, 2, kWhite}, {37, 37, kWhite}}},
      {"polygon triangle",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kGreenRef));
         const PointD pts[] = {{0, 0}, {40, 0}, {0, 40}};
         c.Polygon(pts, 3);
       },
       {{5, 5, kGreen}, {30, 5, kGreen}, {5, 30, kGreen}, {30, 30, kWhite}}},
      {"polypolygon alternate leaves a hole",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         const PointD pts[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {30, 10}, {30, 30}, {10, 30}};
         const uint32_t counts[] = {4, 4};
         c.PolyPolygon(pts, counts, 2);
       },
       {{5, 5, kRed}, {20, 20, kWhite}, {35, 35, kRed}}},
      {"polypolygon winding fills the hole",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.SetPolyFillMode(gdi::WINDING);
         const PointD pts[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {30, 10}, {30, 30}, {10, 30}};
         const uint32_t counts[] = {4, 4};
         c.PolyPolygon(pts, counts, 2);
       },
       {{5, 5, kRed}, {20, 20, kRed}}},
      {"round rect corners stay empty",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.RoundRect({0, 0, 40, 40}, 20, 20);
       },
       {{1, 1, kWhite}, {38, 38, kWhite}, {20, 1, kRed}, {1, 20, kRed}, {20, 20, kRed}}},
      {"pie counter-clockwise takes the upper right quarter",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.Pie({0, 0, 40, 40}, {40, 20}, {20, 0});
       },
       {{28, 12, kRed}, {12, 12, kWhite}, {12, 28, kWhite}, {28, 28, kWhite}}},
      {"pie clockwise takes the other three",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.SetArcDirection(gdi::AD_CLOCKWISE);
         c.Pie({0, 0, 40, 40}, {40, 20}, {20, 0});
       },
       {{28, 12, kWhite}, {12, 12, kRed}, {12, 28, kRed}, {28, 28, kRed}}},
      {"chord cuts along the line",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.Chord({0, 0, 40, 40}, {40, 20}, {0, 20});
       },
       {{20, 10, kRed}, {20, 30, kWhite}}},
      {"lines and current position",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef));
         c.MoveTo({5, 20});
         c.LineTo({35, 20});
         c.LineTo({35, 35});
       },
       {{10, 20, kBlue}, {30, 20, kBlue}, {35, 30, kBlue}, {10, 21, kWhite}, {10, 19, kWhite}, {2, 20, kWhite}}},
      {"polyline",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef));
         const PointD pts[] = {{5, 5}, {5, 35}, {35, 35}};
         c.Polyline(pts, 3);
       },
       {{5, 20, kBlue}, {20, 35, kBlue}, {20, 20, kWhite}}},
      {"geometric pen is wide",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef, 10, gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_FLAT));
         c.MoveTo({5, 20});
         c.LineTo({35, 20});
       },
       {{20, 16, kBlue}, {20, 24, kBlue}, {20, 13, kWhite}, {20, 27, kWhite}, {2, 20, kWhite}, {38, 20, kWhite}}},
      {"square caps reach half a width past the ends",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef, 10, gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_SQUARE));
         c.MoveTo({10, 20});
         c.LineTo({30, 20});
       },
       {{7, 20, kBlue}, {33, 20, kBlue}, {3, 20, kWhite}, {37, 20, kWhite}}},
      {"flat caps stop at the ends",
       [](Canvas& c) {
         c.SelectPen(Pen(kBlueRef, 10, gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_FLAT));
         c.MoveTo({10, 20});
         c.LineTo({30, 20});
       },
       {{11, 20, kBlue}, {29, 20, kBlue}, {7, 20, kWhite}, {33, 20, kWhite}}},
      {"regions filled, framed and inverted, and a pixel",
       [](Canvas& c) {
         c.FillRegion({{5, 5, 15, 15}, {25, 25, 35, 35}}, Brush(kRedRef));
         c.FrameRegion({{5, 20, 20, 35}}, Brush(kBlueRef), 2, 3);
         c.InvertRegion({{30, 0, 40, 10}});
         c.SetPixel({20, 2}, kGreenRef);
       },
       {{10, 10, kRed},
        {30, 30, kRed},
        {20, 10, kWhite},
        {5, 27, kBlue},
        {6, 27, kBlue},
        {7, 27, kWhite},
        {10, 22, kBlue},
        {10, 23, kWhite},
        {10, 34, kBlue},
        {19, 27, kBlue},
        {35, 5, 0xFF000000},
        {20, 2, kGreen},
        {21, 2, kWhite}}},
      {"null pen and null brush draw nothing",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(NullBrush());
         c.Rectangle({0, 0, 40, 40});
         c.Ellipse({0, 0, 40, 40});
       },
       {{0, 0, kWhite}, {20, 20, kWhite}, {20, 0, kWhite}}},
      {"R2_NOP draws nothing, R2_XORPEN inverts through the colour",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.SetROP2(11);
         c.Rectangle({0, 0, 20, 40});
         c.SetROP2(7);
         c.Rectangle({20, 0, 40, 40});
       },
       {{10, 10, kWhite}, {30, 10, 0xFF00FFFF}}},
      {"path filled, aborted path not drawn",
       [](Canvas& c) {
         c.SelectPen(NullPen());
         c.SelectBrush(Brush(kRedRef));
         c.BeginPath();
         c.MoveTo({0, 0});
         c.LineTo({20, 0});
         c.LineTo({20, 20});
         c.LineTo({0, 20});
         c.CloseFigure();
         c.EndPath();
         c.FillPath();
         c.BeginPath();
         c.Rectangle({20, 20, 40, 40});
         c.AbortPath();
         c.FillPath();
       },
       {{10, 10, kRed}, {30, 30, kWhite}}},
  };
  for (const Case& k : cases) {
    const auto px = Draw(40, 40, kWhite, k.draw);
    ExpectProbes(px, k.probes, k.name);
  }
}

TEST(MetafileCanvasShapes, DashedCosmeticLineHasGapsAndSolidLineNone) {
  auto countOn = [](uint32_t style) {
    const auto px = Draw(200, 10, kWhite, [&](Canvas& c) {
      c.SelectPen(Pen(0, 0, style));
      c.MoveTo({0, 5});
      c.LineTo({200, 5});
    });
    int on = 0;
    for (int x = 0; x < 200; ++x) on += At(px, x, 5) == 0xFF000000;
    return on;
  };
  EXPECT_EQ(countOn(gdi::PS_SOLID), 200);
  // In OPAQUE mode (the default) the gaps take the background colour; in TRANSPARENT mode they stay as they were.
  for (int mode : {gdi::OPAQUE, gdi::TRANSPARENT}) {
    const auto px = Draw(200, 10, 0, [&](Canvas& c) {
      c.SelectPen(Pen(kBlueRef, 0, gdi::PS_DASH));
      c.SetBkColor(kRedRef);
      c.SetBkMode(mode);
      c.MoveTo({0, 5});
      c.LineTo({200, 5});
    });
    int blue = 0, red = 0, clear = 0;
    for (int x = 0; x < 200; ++x) {
      blue += At(px, x, 5) == kBlue;
      red += At(px, x, 5) == kRed;
      clear += At(px, x, 5) == 0;
    }
    EXPECT_GT(blue, 100) << mode;
    EXPECT_EQ(red, mode == gdi::OPAQUE ? 200 - blue : 0) << mode;
    EXPECT_EQ(clear, mode == gdi::OPAQUE ? 0 : 200 - blue) << mode;
  }
  for (uint32_t style : {gdi::PS_DASH, gdi::PS_DOT, gdi::PS_DASHDOT, gdi::PS_DASHDOTDOT}) {
    const int on = countOn(style);
    EXPECT_GT(on, 40) << style;
    EXPECT_LT(on, 180) << style;
  }
}

TEST(MetafileCanvasShapes, LongLinesDrawnInBatchesKeepTheirJoins) {
  // 255 short segments along a line, then a right angle: the line is stroked in batches cut right at the corner, whose
  // miter must still be there; and a long zigzag drawn whole matches the same drawn as overlapping pairs of segments.
  std::vector<PointD> corner;
  for (int i = 0; i <= 255; ++i) corner.push_back({10 + i * 90.0 / 255, 30});
  corner.push_back({100, 5});
  const auto px = Draw(120, 50, kWhite, [&](Canvas& c) {
    c.SelectPen(Pen(kBlueRef, 10, gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_FLAT | gdi::PS_JOIN_MITER));
    c.Polyline(corner.data(), corner.size());
  });
  ExpectProbes(px, {{50, 30, kBlue}, {100, 20, kBlue}, {103, 33, kBlue}, {108, 38, kWhite}}, "corner");

  std::vector<PointD> zigzag;
  for (int i = 0; i <= 600; ++i) zigzag.push_back({5 + i * 0.3, i % 2 ? 10.0 : 50.0});
  auto draw = [&](bool pairs) {
    return Draw(200, 60, kWhite, [&](Canvas& c) {
      c.SelectPen(Pen(kBlueRef, 3, gdi::PS_GEOMETRIC | gdi::PS_ENDCAP_FLAT | gdi::PS_JOIN_MITER));
      c.SetMiterLimit(20);
      if (!pairs) return c.Polyline(zigzag.data(), zigzag.size());
      for (size_t i = 0; i + 2 < zigzag.size(); ++i) c.Polyline(zigzag.data() + i, 3);
    });
  };
  const auto whole = draw(false), pairs = draw(true);
  int differ = 0, blue = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      differ += At(whole, x, y) != At(pairs, x, y);
      blue += At(whole, x, y) == kBlue;
    }
  EXPECT_GT(blue, 2000);
  EXPECT_LT(differ, blue / 200);
}

// --- Transforms --------------------------------------------------------------------------------

TEST(MetafileCanvasTransforms, AKnownRectangleLandsOnKnownPixels) {
  // Each case maps its rectangle onto device pixels 10..29 in both directions (filled 10..28 without a pen).
  const struct Case {
    const char* name;
    std::function<void(Canvas&)> setup;
    RectD rect;
  } cases[] = {
      {"text with origins",
       [](Canvas& c) {
         c.SetWindowOrg(100, 200);
         c.SetViewportOrg(5, 5);
       },
       {105, 205, 125, 225}},
      {"lometric at 254 dpi runs upwards",
       [](Canvas& c) {
         c.SetDeviceResolution(254, 254);
         c.SetMapMode(gdi::MM_LOMETRIC);
       },
       {10, -10, 30, -30}},
      {"himetric at 2540 dpi",
       [](Canvas& c) {
         c.SetDeviceResolution(2540, 2540);
         c.SetMapMode(gdi::MM_HIMETRIC);
       },
       {10, -10, 30, -30}},
      {"twips at 1440 dpi",
       [](Canvas& c) {
         c.SetDeviceResolution(1440, 1440);
         c.SetMapMode(gdi::MM_TWIPS);
       },
       {10, -10, 30, -30}},
      {"anisotropic",
       [](Canvas& c) {
         c.SetMapMode(gdi::MM_ANISOTROPIC);
         c.SetWindowExt(100, 200);
         c.SetViewportExt(40, 40);
       },
       {25, 50, 75, 150}},
      {"isotropic takes the smaller scale",
       [](Canvas& c) {
         c.SetMapMode(gdi::MM_ISOTROPIC);
         c.SetWindowExt(100, 100);
         c.SetViewportExt(40, 400);
       },
       {25, 25, 75, 75}},
      {"extents are ignored in the fixed modes",
       [](Canvas& c) {
         c.SetWindowExt(1000, 1000);
         c.SetViewportExt(1, 1);
       },
       {10, 10, 30, 30}},
      {"world transform before the page",
       [](Canvas& c) {
         c.SetWorldTransform({2, 0, 0, 2, 0, 0});
         c.SetWindowOrg(-10, -10);
       },
       {0, 0, 10, 10}},
      {"modified world transform",
       [](Canvas& c) {
         c.SetWorldTransform({2, 0, 0, 2, 0, 0});
         c.ModifyWorldTransform({1, 0, 0, 1, 5, 5},
                                gdi::MWT_LEFTMULTIPLY);  // translate, then scale
       },
       {0, 0, 10, 10}},
      {"device transform after the page",
       [](Canvas& c) {
         c.SetDeviceTransform({0.5, 0, 0, 0.5, 0, 0});
         c.SetViewportOrg(20, 20);
       },
       {0, 0, 40, 40}},
  };
  for (const Case& k : cases) {
    const auto px = Draw(40, 40, kWhite, [&](Canvas& c) {
      k.setup(c);
      c.SelectPen(NullPen());
      c.SelectBrush(Brush(kRedRef));
      c.Rectangle(k.rect);
    });
    ExpectProbes(px,
                 {{10, 10, kRed},
                  {28, 28, kRed},
                  {10, 28, kRed},
                  {28, 10, kRed},
                  {9, 9, kWhite},
                  {29, 29, kWhite},
                  {9, 20, kWhite},
                  {20, 29, kWhite}},
                 k.name);
  }
}

TEST(MetafileCanvasTransforms, RotatedWorldTransformTurnsTheShape) {
  // A quarter turn about the origin, then into view: a wide bar becomes a tall one.
  const auto px = Draw(40, 40, kWhite, [](Canvas& c) {
    c.SetWorldTransform({0, 1, -1, 0, 40, 0});
    c.SelectPen(NullPen());
    c.SelectBrush(Brush(kRedRef));
    c.Rectangle({0, 15, 40, 25});  // device x 15..25, y 0..40
  });
  ExpectProbes(px, {{20, 2, kRed}, {20, 37, kRed}, {5, 20, kWhite}, {35, 20, kWhite}}, "rotated");
}

TEST(MetafileCanvasTransforms, UpwardModesKeepArcsCounterClockwiseAndTextUpright) {
  // In MM_LOMETRIC at 254 dpi, y runs upwards: the pie from the right to the top is still the upper right quarter.
  const auto pie = Draw(40, 40, kWhite, [](Canvas& c) {
    c.SetDeviceResolution(254, 254);
    c.SetMapMode(gdi::MM_LOMETRIC);
    c.SetViewportOrg(0, 40);
    c.SelectPen(NullPen());
    c.SelectBrush(Brush(kRedRef));
    c.Pie({0, 40, 40, 0}, {40, 20}, {20, 40});
  });
  ExpectProbes(pie, {{28, 12, kRed}, {12, 12, kWhite}, {12, 28, kWhite}, {28, 28, kWhite}}, "upward pie");
  if (!HaveFonts()) return;
  // A "T" has its bar at the top of its ink on the page.
  LogFont font;
  font.height = -30;
  font.face = u"Arial";
  const std::u16string t = u"T";
  const auto text = Draw(60, 60, kWhite, [&](Canvas& c) {
    c.SetDeviceResolution(254, 254);
    c.SetMapMode(gdi::MM_LOMETRIC);
    c.SetViewportOrg(0, 60);
    c.SelectFont(font);
    c.SetBkMode(gdi::TRANSPARENT);
    c.TextOut({10, 50}, t.data(), t.size(), nullptr, 0, nullptr);
  });
  Dump(text, "text_upright");
  const Ink k = InkOf(text, kWhite);
  ASSERT_GT(k.count, 20);
  auto rowInk = [&](int y) {
    int n = 0;
    for (int x = 0; x < 60; ++x) n += At(text, x, y) != kWhite;
    return n;
  };
  EXPECT_GT(rowInk(k.y0 + 1), 3 * rowInk(k.y1 - 1));
}

// --- Saved states ------------------------------------------------------------------------------

TEST(MetafileCanvasState, SavedStatesComeBackEvenPastTheLimit) {
  const auto px = Draw(40, 40, kWhite, [](Canvas& c) {
    c.SelectPen(NullPen());
    c.SelectBrush(Brush(kRedRef));
    for (int i = 0; i < 100000; ++i) {
      c.SaveDC();
      c.SelectBrush(Brush(kBlueRef));
      c.IntersectClipRect({0, 0, 1, 1});
      c.SetMapMode(gdi::MM_ANISOTROPIC);
      c.SetViewportExt(1000, 1000);
    }
    for (int i = 0; i < 100000; ++i) c.RestoreDC(-1);
    c.RestoreDC(-1);  // one too many: ignored
    c.Rectangle({0, 0, 20, 40});
    // RestoreDC(n) goes back to the state of the nth save.
    c.SaveDC();  // 1: red
    c.SelectBrush(Brush(kGreenRef));
    c.SaveDC();  // 2: green
    c.SelectBrush(Brush(kBlueRef));
    c.SaveDC();  // 3: blue
    c.RestoreDC(2);
    c.Rectangle({20, 0, 40, 20});
    c.RestoreDC(1);
    c.Rectangle({20, 20, 40, 40});
  });
  ExpectProbes(px, {{5, 5, kRed}, {15, 35, kRed}, {30, 10, kGreen}, {30, 30, kRed}}, "restore");
}

// --- Clip --------------------------------------------------------------------------------------

TEST(MetafileCanvasClip, EveryModeOnRectanglesPathsAndMasks) {
  // Columns 0-9 in A only, 10-19 in both, 20-29 in B only, 30-39 in neither.
  const struct Case {
    int mode;
    bool a, both, b, none;
  } modes[] = {
      {gdi::RGN_AND, false, true, false, false}, {gdi::RGN_OR, true, true, true, false},
      {gdi::RGN_XOR, true, false, true, false},  {gdi::RGN_DIFF, true, false, false, false},
      {gdi::RGN_COPY, false, true, true, false},
  };
  // A as a rectangle clip, as a clip path, or under a rotated transform (a path with a mask).
  for (int variant = 0; variant < 3; ++variant) {
    for (const Case& k : modes) {
      const auto px = Draw(40, 10, kWhite, [&](Canvas& c) {
        if (variant == 0) {
          c.IntersectClipRect({0, 0, 20, 10});
        } else if (variant == 1) {
          c.BeginPath();
          c.Rectangle({0, 0, 20, 10});
          c.EndPath();
          c.SelectClipPath(gdi::RGN_COPY);
        } else {
          c.SetWorldTransform({0, 1, -1, 0, 10, 0});  // (x, y) -> (10 - y, x)
          c.IntersectClipRect({0, -10, 10, 10});      // device x 0..20, y 0..10
          c.SetWorldTransform({1, 0, 0, 1, 0, 0});
        }
        c.SelectClipRegion({{10, 0, 30, 10}}, k.mode);
        c.SelectPen(NullPen());
        c.SelectBrush(Brush(kRedRef));
        c.Rectangle({0, 0, 40, 10});
      });
      const std::string name = "variant " + std::to_string(variant) + " mode " + std::to_string(k.mode);
      ExpectProbes(px,
                   {{5, 5, k.a ? kRed : kWhite},
                    {15, 5, k.both ? kRed : kWhite},
                    {25, 5, k.b ? kRed : kWhite},
                    {35, 5, k.none ? kRed : kWhite}},
                   name);
    }
  }
}

TEST(MetafileCanvasClip, LongClipPathsClipAsShortOnesDo) {
  // A circle of 8 and of 600 segments (the long one becomes a mask), intersected with the right half.
  for (int segments : {8, 600}) {
    const auto px = Draw(40, 40, kWhite, [&](Canvas& c) {
      std::vector<PointD> circle;
      for (int i = 0; i < segments; ++i)
        circle.push_back(
            {20 + 15 * std::cos(i * 2 * 3.14159265 / segments), 20 + 15 * std::sin(i * 2 * 3.14159265 / segments)});
      c.BeginPath();
      c.Polygon(circle.data(), circle.size());
      c.EndPath();
      c.SelectClipPath(gdi::RGN_COPY);
      c.IntersectClipRect({20, 0, 40, 40});
      c.SelectPen(NullPen());
      c.SelectBrush(Brush(kRedRef));
      for (int i = 0; i < 40; ++i) c.Rectangle({0, double(i), 40, double(i + 1) + 1});
    });
    ExpectProbes(px, {{25, 20, kRed}, {15, 20, kWhite}, {38, 20, kWhite}, {25, 2, kWhite}, {30, 10, kRed}},
                 std::to_string(segments) + " segments");
  }
}

TEST(MetafileCanvasClip, ComplexShapesUnderAClipOfSeveralRectangles) {
  // A circle of 200 segments (drawn apart and painted through the clip) and of 8, under two rectangles.
  for (int segments : {8, 200}) {
    const auto px = Draw(40, 40, kWhite, [&](Canvas& c) {
      c.SelectClipRegion({{0, 0, 20, 40}, {25, 10, 40, 30}}, gdi::RGN_COPY);
      std::vector<PointD> circle;
      for (int i = 0; i < segments; ++i)
        circle.push_back(
            {20 + 18 * std::cos(i * 2 * 3.14159265 / segments), 20 + 18 * std::sin(i * 2 * 3.14159265 / segments)});
      c.SelectPen(Pen(kBlueRef));
      c.SelectBrush(Brush(kRedRef));
      c.Polygon(circle.data(), circle.size());
    });
    ExpectProbes(px, {{10, 20, kRed}, {12, 8, kRed}, {22, 20, kWhite}, {30, 20, kRed}, {30, 5, kWhite}, {2, 20, kBlue}},
                 std::to_string(segments) + " segments");
  }
}

TEST(MetafileCanvasClip, ExcludeRestoreAndMetaRegion) {
  const auto px = Draw(40, 10, kWhite, [](Canvas& c) {
    c.SelectPen(NullPen());
    c.SelectBrush(Brush(kRedRef));
    c.IntersectClipRect({0, 0, 30, 10});
    c.SetMetaRegion();  // 0..30 stays
    c.SelectClipRegion({},
                       gdi::RGN_COPY);  // clears the clip, not the meta region
    c.SaveDC();
    c.ExcludeClipRect({10, 0, 20, 10});
    c.Rectangle({0, 0, 40, 5});  // top half: 0..10 and 20..30
    c.RestoreDC(-1);
    c.Rectangle({0, 5, 40, 10});  // bottom half: 0..30
  });
  ExpectProbes(px, {{5, 2, kRed}, {15, 2, kWhite}, {25, 2, kRed}, {35, 2, kWhite}, {15, 7, kRed}, {35, 7, kWhite}},
               "exclude");
}

// --- Brushes -----------------------------------------------------------------------------------

TEST(MetafileCanvasBrushes, HatchesAndPatternsTileFromTheOrigin) {
  // A cross hatch: row 0 and column 0 of every 8 x 8 tile in the brush colour.
  auto hatch = [](int bkMode) {
    return Draw(16, 16, 0, [&](Canvas& c) {
      c.SelectPen(NullPen());
      c.SelectBrush(Brush(kRedRef, gdi::BS_HATCHED, gdi::HS_CROSS));
      c.SetBkColor(kGreenRef);
      c.SetBkMode(bkMode);
      c.Rectangle({0, 0, 16, 16});
    });
  };
  const auto opaque = hatch(gdi::OPAQUE);
  ExpectProbes(opaque, {{0, 0, kRed}, {5, 0, kRed}, {0, 5, kRed}, {8, 3, kRed}, {3, 8, kRed}, {3, 3, kGreen}},
               "opaque hatch");
  const auto transparent = hatch(gdi::TRANSPARENT);
  ExpectProbes(transparent, {{0, 0, kRed}, {8, 3, kRed}, {3, 3, 0}}, "transparent hatch");
  const auto diag = Draw(16, 16, kWhite, [](Canvas& c) {
    c.SelectPen(NullPen());
    c.SelectBrush(Brush(kRedRef, gdi::BS_HATCHED, gdi::HS_FDIAGONAL));
    c.SetBkMode(gdi::TRANSPARENT);
    c.Rectangle({0, 0, 16, 16});
  });
  ExpectProbes(diag, {{3, 3, kRed}, {11, 3, kRed}, {4, 3, kWhite}}, "diagonal");

  // A 2 x 2 pattern: red and blue on the first row, green and white on the second.
  auto pattern = std::make_shared<Image::LwPixels>();
  ASSERT_TRUE(lwimg::Allocate(*pattern, 2, 2, PixelFormat32bppARGB));
  reinterpret_cast<uint32_t*>(pattern->Row(0))[0] = kRed;
  reinterpret_cast<uint32_t*>(pattern->Row(0))[1] = kBlue;
  reinterpret_cast<uint32_t*>(pattern->Row(1))[0] = kGreen;
  reinterpret_cast<uint32_t*>(pattern->Row(1))[1] = kWhite;
  const auto tiled = Draw(16, 16, 0, [&](Canvas& c) {
    c.SelectPen(NullPen());
    LogBrush b = Brush(0, gdi::BS_DIBPATTERNPT);
    b.pattern = pattern;
    c.SelectBrush(b);
    c.Rectangle({3, 3, 16, 16});
  });
  ExpectProbes(tiled, {{4, 4, kRed}, {5, 4, kBlue}, {4, 5, kGreen}, {5, 5, kWhite}, {3, 3, kWhite}, {2, 2, 0}},
               "pattern");
}

// --- Bitmaps -----------------------------------------------------------------------------------

std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = 0, uint32_t clrUsed = 0) {
  std::vector<uint8_t> v(40, 0);
  auto put32 = [&](size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(w));
  put32(8, uint32_t(h));
  v[12] = 1;
  v[14] = uint8_t(bpp);
  put32(16, compression);
  put32(32, clrUsed);
  return v;
}

TEST(MetafileCanvasBitmaps, DibsDecodeInEveryDepthAndDamagedOnesFail) {
  // A 2 x 2 picture: top row red, blue; bottom row green, white (bottom-up rows unless noted).
  auto table = [](std::vector<uint8_t> info, std::vector<uint32_t> colors) {
    for (uint32_t c : colors) {
      info.push_back(uint8_t(c));
      info.push_back(uint8_t(c >> 8));
      info.push_back(uint8_t(c >> 16));
      info.push_back(0);
    }
    return info;
  };
  const std::vector<uint32_t> pal = {kRed, kBlue, kGreen, kWhite};
  const std::vector<Probe> quad = {{0, 0, kRed}, {1, 0, kBlue}, {0, 1, kGreen}, {1, 1, kWhite}};
  // Palette indexes (DIB_PAL_COLORS): 0 and 15 of the default palette, black and white.
  std::vector<uint8_t> palIndexes = InfoHeader(2, 2, 8, 0, 2);
  palIndexes.insert(palIndexes.end(), {0, 0, 15, 0});
  const uint32_t kBlack = 0xFF000000;
  const struct Case {
    const char* name;
    std::vector<uint8_t> info, bits;
    std::vector<Probe> probes;  // empty: damaged
    uint32_t usage = 0;
  } cases[] = {
      {"24 bits", InfoHeader(2, 2, 24), {0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0}, quad},
      {"32 bits top-down", InfoHeader(2, -2, 32), {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0}, quad},
      {"8 bits", table(InfoHeader(2, 2, 8, 0, 4), pal), {2, 3, 0, 0, 0, 1, 0, 0}, quad},
      {"4 bits", table(InfoHeader(2, 2, 4, 0, 4), pal), {0x23, 0, 0, 0, 0x01, 0, 0, 0}, quad},
      {"1 bit",
       table(InfoHeader(2, 2, 1, 0, 2), {kRed, kWhite}),
       {0x40, 0, 0, 0, 0x00, 0, 0, 0},
       {{0, 0, kRed}, {1, 0, kRed}, {0, 1, kRed}, {1, 1, kWhite}}},
      {"rle8", table(InfoHeader(2, 2, 8, 1, 4), pal), {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1}, quad},
      {"palette indexes",
       palIndexes,
       {1, 1, 0, 0, 0, 0, 0, 0},
       {{0, 0, kBlack}, {1, 0, kBlack}, {0, 1, kWhite}, {1, 1, kWhite}},
       1},
      {"bits cut short", InfoHeader(2, 2, 24), {0, 255, 0}, {}},
      {"colour table past the header", InfoHeader(2, 2, 8, 0, 4), {2, 3, 0, 0, 0, 1, 0, 0}, {}},
      {"zero width", InfoHeader(0, 2, 24), std::vector<uint8_t>(16, 0), {}},
      {"past the budget", InfoHeader(100000, 100000, 1), std::vector<uint8_t>(16, 0), {}},
      {"rle in a top-down picture", table(InfoHeader(2, -2, 8, 1, 4), pal), {1, 2, 0, 1}, {}},
  };
  for (const Case& k : cases) {
    Canvas c(4, 4, 0);
    DibRef dib{k.info.data(), k.info.size(), k.bits.data(), k.bits.size(), k.usage};
    Image::LwPixels out;
    ASSERT_EQ(c.DecodeDib(dib, out), !k.probes.empty()) << k.name;
    if (!k.probes.empty()) ExpectProbes(out, k.probes, k.name);
  }
}

TEST(MetafileCanvasBitmaps, StretchedDibLandsWhereExpectedAndMirrors) {
  const std::vector<uint8_t> info = InfoHeader(2, -2, 32);
  const std::vector<uint8_t> bits = {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0};
  const DibRef dib{info.data(), info.size(), bits.data(), bits.size(), 0};
  const auto px = Draw(40, 40, 0, [&](Canvas& c) { c.StretchDib({10, 10, 30, 30}, {0, 0, 2, 2}, &dib, gdi::SRCCOPY); });
  ExpectProbes(px,
               {{10, 10, kRed},
                {19, 19, kRed},
                {20, 10, kBlue},
                {29, 19, kBlue},
                {10, 20, kGreen},
                {29, 29, kWhite},
                {9, 9, 0},
                {30, 30, 0},
                {30, 15, 0}},
               "stretch");
  const auto mirrored = Draw(40, 40, 0, [&](Canvas& c) {
    c.StretchDib({30, 10, 10, 30}, {0, 0, 2, 2}, &dib,
                 gdi::SRCCOPY);  // negative width
  });
  ExpectProbes(mirrored, {{12, 12, kBlue}, {25, 12, kRed}, {12, 25, kWhite}, {25, 25, kGreen}}, "mirrored");
  const auto part = Draw(40, 40, 0, [&](Canvas& c) {
    c.StretchDib({0, 0, 40, 40}, {1, 1, 2, 2}, &dib,
                 gdi::SRCCOPY);  // the white pixel alone
  });
  ExpectProbes(part, {{0, 0, kWhite}, {39, 39, kWhite}}, "part");
  const auto ops = Draw(40, 40, kWhite, [&](Canvas& c) {
    c.StretchDib({0, 0, 20, 40}, {}, nullptr, gdi::BLACKNESS);
    c.StretchDib({0, 0, 40, 20}, {}, nullptr, gdi::DSTINVERT);
    c.SelectBrush(Brush(kRedRef));
    c.StretchDib({20, 20, 40, 40}, {}, nullptr, gdi::PATCOPY);
  });
  ExpectProbes(ops, {{5, 5, kWhite}, {25, 5, 0xFF000000}, {5, 25, 0xFF000000}, {30, 30, kRed}}, "raster ops");
  // A red pixel over white (left) and black (right) under the source raster operations.
  const std::vector<uint8_t> redInfo = InfoHeader(1, 1, 24);
  const std::vector<uint8_t> redBits = {0, 0, 255, 0};
  const DibRef red{redInfo.data(), redInfo.size(), redBits.data(), redBits.size(), 0};
  const struct {
    uint32_t rop;
    uint32_t overWhite, overBlack;
  } rops[] = {{gdi::SRCCOPY, kRed, kRed},
              {gdi::SRCAND, kRed, 0xFF000000},
              {gdi::SRCPAINT, kWhite, kRed},
              {gdi::SRCINVERT, 0xFF00FFFF, kRed}};
  for (const auto& k : rops) {
    const auto px = Draw(40, 10, kWhite, [&](Canvas& c) {
      c.StretchDib({20, 0, 40, 10}, {}, nullptr, gdi::BLACKNESS);
      c.StretchDib({0, 0, 40, 10}, {0, 0, 1, 1}, &red, k.rop);
    });
    ExpectProbes(px, {{5, 5, k.overWhite}, {35, 5, k.overBlack}}, "rop " + std::to_string(k.rop));
  }
}

// --- Text --------------------------------------------------------------------------------------

TEST(MetafileCanvasText, GlyphsInTheBoxAndAlignmentMovesThem) {
  if (!HaveFonts()) GTEST_SKIP() << "no fonts installed";
  LogFont font;
  font.height = -30;
  font.face = u"Arial";
  const std::u16string text = u"Hello";
  auto draw = [&](uint32_t align, PointD at, bool opaque = false) {
    return Draw(200, 60, kWhite, [&](Canvas& c) {
      c.SelectFont(font);
      c.SetTextColor(kRedRef);
      c.SetBkMode(opaque ? gdi::OPAQUE : gdi::TRANSPARENT);
      c.SetBkColor(kBlueRef);
      c.SetTextAlign(align);
      c.TextOut(at, text.data(), text.size(), nullptr, 0, nullptr);
    });
  };
  const auto left = draw(gdi::TA_LEFT | gdi::TA_TOP, {10, 10});
  Dump(left, "text_left");
  const Ink l = InkOf(left, kWhite);
  ASSERT_GT(l.count, 100);
  EXPECT_GE(l.x0, 10);
  EXPECT_LE(l.x0, 14);
  EXPECT_GE(l.y0, 10);
  EXPECT_LE(l.y1, 10 + 35);
  EXPECT_GT(l.x1, 60);  // five letters of an em of 30
  EXPECT_LT(l.x1, 110);
  bool red = false;
  for (int y = l.y0; y <= l.y1; ++y)
    for (int x = l.x0; x <= l.x1; ++x) red |= At(left, x, y) == kRed;
  EXPECT_TRUE(red);

  const Ink r = InkOf(draw(gdi::TA_RIGHT | gdi::TA_TOP, {190, 10}), kWhite);
  EXPECT_LE(r.x1, 190);
  EXPECT_GE(r.x1, 185);
  EXPECT_NEAR(r.x1 - r.x0, l.x1 - l.x0, 2);
  const Ink c = InkOf(draw(gdi::TA_CENTER | gdi::TA_TOP, {100, 10}), kWhite);
  EXPECT_NEAR((c.x0 + c.x1) / 2.0, 100, 4);
  const Ink b = InkOf(draw(gdi::TA_LEFT | gdi::TA_BASELINE, {10, 50}), kWhite);
  EXPECT_LE(b.y1, 51);  // "Hello" has no descender
  EXPECT_GE(b.y1, 48);
  // OPAQUE: the cell is filled with the background colour.
  const auto opaque = draw(gdi::TA_LEFT | gdi::TA_TOP, {10, 10}, true);
  EXPECT_EQ(At(opaque, 11, 11), kBlue);
  EXPECT_EQ(At(opaque, 5, 5), kWhite);
}

TEST(MetafileCanvasText, AdvancesUpdateCpAndHugeFontsFinish) {
  if (!HaveFonts()) GTEST_SKIP() << "no fonts installed";
  LogFont font;
  font.height = -20;
  font.face = u"Arial";
  const std::u16string text = u"II";
  // Given advances spread the letters; TA_UPDATECP moves the current position past them.
  Canvas c(200, 40, kWhite);
  c.SelectFont(font);
  c.SetBkMode(gdi::TRANSPARENT);
  c.SetTextAlign(gdi::TA_UPDATECP | gdi::TA_TOP);
  c.MoveTo({10, 10});
  const double dx[] = {100, 50};
  c.TextOut({0, 0}, text.data(), text.size(), dx, 0, nullptr);
  EXPECT_NEAR(c.CurrentPosition().x, 160, 1e-9);
  Image::LwPixels px;
  ASSERT_TRUE(c.Finish(px));
  Dump(px, "text_dx");
  const Ink k = InkOf(px, kWhite);
  EXPECT_LT(k.x0, 20);
  EXPECT_GT(k.x1, 110);
  EXPECT_EQ(At(px, 60, 20), kWhite);

  // A font of two million units, and one with an escapement, finish and draw.
  for (double escapement : {0.0, 450.0}) {
    font.height = -2000000;
    font.escapement = escapement;
    const std::u16string big = u"WWWWWWWWWWWWWWWWWWWW";
    const auto huge = Draw(100, 100, kWhite, [&](Canvas& h) {
      h.SelectFont(font);
      h.SetBkMode(gdi::OPAQUE);
      h.SetTextAlign(gdi::TA_BASELINE);
      h.TextOut({-10, 200}, big.data(), big.size(), nullptr, gdi::ETO_CLIPPED, nullptr);
    });
    Dump(huge, "text_huge_" + std::to_string(int(escapement)));
    EXPECT_GT(InkOf(huge, kWhite).count, 0);
  }
}

TEST(MetafileCanvasText, AnisotropicMappingKeepsTheLettersShapes) {
  if (!HaveFonts()) GTEST_SKIP() << "no fonts installed";
  // The same text at the same height, in MM_TEXT and with x stretched twice: the letters keep their width, as GDI
  // draws them; a font width of its own is scaled.
  const std::u16string text = u"Shape";
  auto ink = [&](double xScale, double fontWidth) {
    const auto px = Draw(240, 40, kWhite, [&](Canvas& c) {
      c.SetMapMode(gdi::MM_ANISOTROPIC);
      c.SetWindowExt(100, 100);
      c.SetViewportExt(100 * xScale, 100);
      LogFont font;
      font.height = -20;
      font.width = fontWidth;
      font.face = u"Arial";
      c.SelectFont(font);
      c.SetBkMode(gdi::TRANSPARENT);
      c.TextOut({5 / xScale, 5}, text.data(), text.size(), nullptr, 0, nullptr);
    });
    const Ink k = InkOf(px, kWhite);
    return k.x1 - k.x0;
  };
  const int plain = ink(1, 0);
  ASSERT_GT(plain, 30);
  EXPECT_NEAR(ink(2, 0), plain, 2);
  const int wide = ink(2, 20);
  EXPECT_GT(wide, plain * 3 / 2);
}

TEST(MetafileCanvasText, BoldIsBolderEvenInAFaceWithoutABoldStyle) {
  if (!HaveFonts()) GTEST_SKIP() << "no fonts installed";
  const std::u16string text = u"Weight";
  for (const char16_t* face : {u"Arial", u"DejaVu Math TeX Gyre"}) {
    auto ink = [&](int weight) {
      const auto px = Draw(200, 50, kWhite, [&](Canvas& c) {
        LogFont font;
        font.height = -30;
        font.weight = weight;
        font.face = face;
        c.SelectFont(font);
        c.SetBkMode(gdi::TRANSPARENT);
        c.SetTextAlign(gdi::TA_BASELINE);  // a mathematics face has a very tall cell
        c.TextOut({5, 40}, text.data(), text.size(), nullptr, 0, nullptr);
      });
      return InkOf(px, kWhite).count;
    };
    const int regular = ink(400);
    EXPECT_GT(regular, 100);
    EXPECT_GT(ink(700), regular * 11 / 10) << (face[0] == u'A' ? "Arial" : "DejaVu Math");
  }
}

TEST(MetafileCanvasText, LettersDrawnOverEachOtherKeepTheirHoles) {
  if (!HaveFonts()) GTEST_SKIP() << "no fonts installed";
  // 3,000 letters O at one place (filled in batches of whole letters): the middle of the O stays empty.
  const std::u16string text(3000, u'O');
  const std::vector<double> dx(text.size(), 0.0);
  const auto px = Draw(60, 60, kWhite, [&](Canvas& c) {
    LogFont font;
    font.height = -50;
    font.face = u"Arial";
    c.SelectFont(font);
    c.SetBkMode(gdi::TRANSPARENT);
    c.SetTextAlign(gdi::TA_BASELINE);
    c.TextOut({8, 52}, text.data(), text.size(), dx.data(), 0, nullptr);
  });
  const Ink k = InkOf(px, kWhite);
  ASSERT_GT(k.count, 100);
  EXPECT_EQ(At(px, (k.x0 + k.x1) / 2, (k.y0 + k.y1) / 2), kWhite);
  EXPECT_NE(At(px, k.x0 + 1, (k.y0 + k.y1) / 2), kWhite);
}

TEST(MetafileCanvasText, FontAfterFontStillDraws) {
  if (!HaveFonts()) GTEST_SKIP() << "no fonts installed";
  // 200 fonts of different names: past the fonts a picture opens, text is drawn in one already open.
  Canvas c(100, 30, kWhite);
  const std::u16string text = u"Ink";
  for (int i = 0; i < 200; ++i) {
    LogFont font;
    font.height = -20;
    const std::string name = "Face " + std::to_string(i);
    font.face.assign(name.begin(), name.end());
    c.SelectFont(font);
    c.SetBkMode(gdi::TRANSPARENT);
    c.TextOut({i == 199 ? 10.0 : -500.0, 2}, text.data(), text.size(), nullptr, 0, nullptr);
  }
  Image::LwPixels px;
  ASSERT_TRUE(c.Finish(px));
  EXPECT_GT(InkOf(px, kWhite).count, 20);
}

TEST(MetafileCanvasText, CanvasesInParallelThreadsDrawTheSame) {
  auto draw = [](int i) {
    return Draw(120, 40, kWhite, [&](Canvas& c) {
      LogFont font;
      font.height = -16 - i % 3;
      font.face = i % 2 ? u"Times New Roman" : u"Arial";
      c.SelectFont(font);
      const std::u16string text = u"Parallel " + std::u16string(1, char16_t('A' + i % 5));
      c.TextOut({2, 2}, text.data(), text.size(), nullptr, 0, nullptr);
      c.Ellipse({60, 5, 110, 35});
    });
  };
  std::vector<Image::LwPixels> alone;
  for (int i = 0; i < 8; ++i) alone.push_back(draw(i));
  std::vector<Image::LwPixels> together(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { together[size_t(i)] = draw(i); });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(alone[i].own, together[i].own) << i;
}

// --- Budgets -----------------------------------------------------------------------------------

TEST(MetafileCanvasBudget, RefusalsAreDeterministicAndHugeValuesFinish) {
  {
    Canvas big(10000, 10000, 0);  // past 2^26 pixels
    EXPECT_EQ(big.refusal(), Refusal::TooLarge);
    big.Rectangle({0, 0, 10, 10});
    Image::LwPixels px;
    EXPECT_FALSE(big.Finish(px));
  }
  {
    Limits few;
    few.records = 10;
    Canvas c(10, 10, 0, few);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(c.Record());
    EXPECT_FALSE(c.Record());
    EXPECT_EQ(c.refusal(), Refusal::TooComplex);
    Image::LwPixels px;
    EXPECT_FALSE(c.Finish(px));
  }
  {
    // Room for the picture but not for a clip mask.
    Limits tight;
    tight.memoryBytes = 100 * 100 * 4 + 1000;
    Canvas c(100, 100, 0, tight);
    c.IntersectClipRect({0, 0, 50, 50});
    EXPECT_FALSE(c.Refused());
    c.BeginPath();
    c.Ellipse({0, 0, 100, 100});
    c.EndPath();
    c.SelectClipPath(gdi::RGN_XOR);
    EXPECT_EQ(c.refusal(), Refusal::TooComplex);
  }
  {
    // Saving and restoring around every shape under a clip of many rectangles does not set the clip again each time
    // (which would count past the work budget after 7,500 restores). Time is not what this case is about.
    Limits slow;
    slow.time = std::chrono::minutes(5);
    Canvas c(200, 200, 0, slow);
    std::vector<RectD> stripes;  // 5,000 rectangles that do not merge
    for (int i = 0; i < 5000; ++i) {
      const double x = 2 * (i % 100), y = 4 * (i / 100);
      stripes.push_back({x, y, x + 1, y + 2});
    }
    c.SelectClipRegion(stripes, gdi::RGN_COPY);
    for (int i = 0; i < 10000 && !c.Refused(); ++i) {
      c.SaveDC();
      c.Rectangle({double(i % 190), double(i % 180), double(i % 190 + 10), double(i % 180 + 20)});
      c.RestoreDC(-1);
    }
    EXPECT_FALSE(c.Refused());
  }
  {
    // A path bracket that keeps growing is counted too.
    Limits tight;
    tight.memoryBytes = 100 * 100 * 4 + 100000;
    Canvas c(100, 100, 0, tight);
    std::vector<PointD> pts(1000, PointD{1, 1});
    c.BeginPath();
    for (int i = 0; i < 100 && !c.Refused(); ++i) c.Polyline(pts.data(), pts.size());
    EXPECT_EQ(c.refusal(), Refusal::TooComplex);
  }
  {
    // So is a clip region of many rectangles.
    Limits tight;
    tight.memoryBytes = 100 * 100 * 4 + 100000;
    Canvas c(100, 100, 0, tight);
    std::vector<RectD> dots;
    for (int i = 0; i < 10000; ++i)
      dots.push_back({double(2 * (i % 50)), double(2 * (i / 50)), 2.0 * (i % 50) + 1, 2.0 * (i / 50) + 1});
    c.SelectClipRegion(dots, gdi::RGN_COPY);
    EXPECT_EQ(c.refusal(), Refusal::TooComplex);
  }
  {
    // 131,072 triangles of 90 shapes, each drawn about 1,456 times over: their edges coincide and cross each other
    // billions of times, so the fill is refused before cairo starts on it (a sample of the edges taken at a fixed
    // stride, a multiple of the 3 edges of a triangle, saw one kind of edge only and no crossings).
    Canvas c(100, 100, 0);
    std::vector<PointD> pts;
    std::vector<uint32_t> counts(131072, 3);
    for (int i = 0; i < 131072; ++i) {
      pts.push_back({double(i % 90), 0});
      pts.push_back({double(i % 90 + 10), 50});
      pts.push_back({double(i % 90), 90});
    }
    c.SelectPen(NullPen());
    c.SelectBrush(Brush(kRedRef));
    c.PolyPolygon(pts.data(), counts.data(), counts.size());
    EXPECT_EQ(c.refusal(), Refusal::TooComplex);
  }
  {
    Limits none;
    none.time = std::chrono::milliseconds(0);
    Canvas c(10, 10, 0, none);
    std::vector<PointD> pts(100000, PointD{1, 1});
    c.Polyline(pts.data(), pts.size());
    EXPECT_EQ(c.refusal(), Refusal::TooComplex);
  }
  // Huge coordinates, widths, dashes and numbers that are not numbers: drawn or skipped, and done.
  const auto px = Draw(100, 100, kWhite, [](Canvas& c) {
    c.SelectPen(Pen(kBlueRef, 1e12, gdi::PS_GEOMETRIC | gdi::PS_DOT));
    c.SelectBrush(Brush(kRedRef, gdi::BS_HATCHED, gdi::HS_DIAGCROSS));
    const PointD pts[] = {{-1e15, -1e15}, {1e15, -1e14}, {50, 1e300}, {std::nan(""), 3}};
    c.Polygon(pts, 3);
    c.Polygon(pts, 4);
    c.SelectPen(Pen(0, 0, gdi::PS_DASH));
    c.MoveTo({-1e9, 50});
    c.LineTo({1e9, 50});
    c.Ellipse({-1e9, -1e9, 1e9, 1e9});
    c.SetMapMode(gdi::MM_ANISOTROPIC);
    c.SetWindowExt(1, 1);
    c.SetViewportExt(1e12, 1e-12);
    c.Rectangle({0, 0, 1e6, 1e6});
    c.Pie({-1e300, 0, 1e300, 1}, {0, 0}, {1, 1});
  });
  EXPECT_EQ(px.width, 100);
}

TEST(MetafileCanvasBudget, RandomCallsWithWildValuesFinish) {
  // A fixed stream of calls with values from the ordinary to the absurd: every run ends, drawn or refused.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&]() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  const double wild[] = {0, 1, -1, 7.5, 100, -250, 1e4, 1e7, -1e9, 1e15, 1e300, -1e300, std::nan(""), 1e-300, 0.3};
  auto value = [&]() { return (next() % 4) ? double(int64_t(next() % 300) - 50) : wild[next() % std::size(wild)]; };
  auto point = [&]() { return PointD{value(), value()}; };
  auto rect = [&]() { return RectD{value(), value(), value(), value()}; };
  for (int run = 0; run < 6; ++run) {
    Canvas c(120, 90, run % 2 ? kWhite : 0);
    std::vector<PointD> pts;
    std::vector<uint8_t> types;
    for (int i = 0; i < 1500 && !c.Refused(); ++i) {
      c.Record();
      pts.clear();
      types.clear();
      for (int k = int(next() % 12); k >= 0; --k) {
        pts.push_back(point());
        types.push_back(uint8_t(next() % 8));
      }
      switch (next() % 34) {
        case 0: c.SetMapMode(int(next() % 10)); break;
        case 1: c.SetWindowExt(value(), value()); break;
        case 2: c.SetViewportExt(value(), value()); break;
        case 3: c.SetWindowOrg(value(), value()); break;
        case 4: c.SetWorldTransform({value(), value(), value(), value(), value(), value()}); break;
        case 5:
          c.ModifyWorldTransform({value() / 50, value() / 50, value() / 50, value() / 50, value(), value()},
                                 int(next() % 5));
          break;
        case 6: next() % 2 ? c.SaveDC() : c.RestoreDC(int(next() % 7) - 4); break;
        case 7: {
          LogPen pen = Pen(uint32_t(next()), value(), uint32_t(next() % 9) | (next() % 2 ? gdi::PS_GEOMETRIC : 0));
          if ((pen.style & 15) == gdi::PS_USERSTYLE) pen.userStyle = {value(), value(), value()};
          c.SelectPen(pen);
          break;
        }
        case 8: c.SelectBrush(Brush(uint32_t(next()), uint32_t(next() % 4), uint32_t(next() % 8))); break;
        case 9: c.Polygon(pts.data(), pts.size()); break;
        case 10: c.Polyline(pts.data(), pts.size()); break;
        case 11: c.PolyBezier(pts.data(), pts.size()); break;
        case 12: c.PolyDraw(pts.data(), types.data(), pts.size()); break;
        case 13: c.Rectangle(rect()); break;
        case 14: c.Ellipse(rect()); break;
        case 15: c.RoundRect(rect(), value(), value()); break;
        case 16: c.Pie(rect(), point(), point()); break;
        case 17: c.ArcTo(rect(), point(), point()); break;
        case 18: c.AngleArc(point(), value(), value(), value()); break;
        case 19: c.LineTo(point()); break;
        case 20: c.BeginPath(); break;
        case 21: c.EndPath(); break;
        case 22: {
          const int what = int(next() % 5);
          if (what == 0) c.FillPath();
          if (what == 1) c.StrokeAndFillPath();
          if (what == 2) c.WidenPath();
          if (what == 3) c.FlattenPath();
          if (what == 4) c.SelectClipPath(int(next() % 6));
          break;
        }
        case 23: c.IntersectClipRect(rect()); break;
        case 24: c.ExcludeClipRect(rect()); break;
        case 25: c.SelectClipRegion({rect(), rect()}, int(next() % 6)); break;
        case 26: c.OffsetClipRegion(value(), value()); break;
        case 27: c.FrameRegion({rect(), rect()}, Brush(uint32_t(next())), value(), value()); break;
        case 28: c.InvertRegion({rect()}); break;
        case 29: c.SetROP2(int(next() % 17)); break;
        case 30: {
          LogFont font;
          font.height = value();
          font.width = next() % 3 ? 0 : value();
          font.escapement = value();
          font.italic = next() % 2;
          font.underline = next() % 2;
          font.face = next() % 2 ? u"Arial" : u"NoSuchFace";
          c.SelectFont(font);
          break;
        }
        case 31: {
          const std::u16string text = u"Wild \xD800 text";
          std::vector<double> dx(text.size() * 2);
          for (double& d : dx) d = value();
          RectD r = rect();
          c.SetTextAlign(uint32_t(next() % 32));
          c.TextOut(point(), text.data(), text.size(), next() % 2 ? dx.data() : nullptr, uint32_t(next()) & 0x2016,
                    next() % 2 ? &r : nullptr);
          break;
        }
        case 32: {
          const std::vector<uint8_t> info = InfoHeader(int32_t(next() % 5) - 1, int32_t(next() % 5) - 2, 24);
          const std::vector<uint8_t> bits(next() % 64, 0x5A);
          const DibRef dib{info.data(), info.size(), bits.data(), bits.size(), uint32_t(next() % 2)};
          c.StretchDib(rect(), rect(), next() % 4 ? &dib : nullptr, next() % 2 ? gdi::SRCCOPY : gdi::PATINVERT);
          break;
        }
        default: c.SetPixel(point(), uint32_t(next())); break;
      }
    }
    Image::LwPixels px;
    if (c.Finish(px)) {
      Dump(px, "random" + std::to_string(run));
      EXPECT_EQ(px.width, 120);
      EXPECT_EQ(px.height, 90);
    }
  }
}

}  // namespace
