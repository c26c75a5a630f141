// Clipped drawings (plots whose lines run past their axes, pictures cut by a disc or an L-shaped
// window) imported and drawn through the core object library: nothing shows outside the clip,
// and the page looks as MuPDF draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>

#include <gdiplus/gdiplus.h>
#include <quirebook/DDrawTextObj.h>
#include <quirebook/PdfPageParser.h>
#include <quirebook/PublicationDoc.h>

#include "PageRaster.h"
#include "PdfFixtures.h"
#include "TestSupport.h"
#include "lwstr.h"

namespace {

using pagetest::Compare;
using pagetest::Difference;
using pagetest::Dump;
using pagetest::Raster;
using pagetest::RenderPage;
using pagetest::RenderWithMupdf;

class CTextDoc : public CPublicationDoc {
 public:
  Vectorloom::CRenderBaseObj* CreateNewObject(int type) override {
    if (type == Vectorloom::RENDER_OBJ_TEXT) return new CDDrawTextObj;
    return CPublicationDoc::CreateNewObject(type);
  }
};

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A 400 x 400 point page drawn by `draw` with cairo (y down, as the imported page).
std::vector<uint8_t> CairoPdf(const std::function<void(cairo_t*)>& draw) {
  std::vector<uint8_t> out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendBytes, &out, 400, 400);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

// Lines, curves and a filled shape that all run far past the clip set before.
void DrawPlotContent(cairo_t* cr) {
  cairo_set_line_width(cr, 2);
  for (int k = 0; k < 3; ++k) {  // sine waves taller than the window
    cairo_set_source_rgb(cr, 0.1 + 0.3 * k, 0.2, 0.8 - 0.3 * k);
    cairo_move_to(cr, 10, 200);
    for (int i = 1; i <= 95; ++i) {
      const double x = 10 + i * 4;
      cairo_line_to(cr, x, 200 - (160 - 30 * k) * std::sin(x / (25.0 + 10 * k)));
    }
    cairo_stroke(cr);
  }
  cairo_set_source_rgb(cr, 0, 0.6, 0);  // a Bezier loop across the window's edges
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 0, 390);
  cairo_curve_to(cr, 100, -200, 300, 600, 400, 10);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.95, 0.6, 0.1);  // a filled and outlined triangle over a corner
  cairo_move_to(cr, 250, 250);
  cairo_line_to(cr, 395, 290);
  cairo_line_to(cr, 300, 395);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.3, 0.1, 0.1);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

struct ClipCase {
  const char* name;
  std::function<void(cairo_t*)> clip;     // sets the clip
  std::function<bool(double, double)> in;  // whether a point (in points, y down) is inside it
  bool fills;                              // whether fills are drawn under the clip
};

// Page 1 of `pdf` drawn by MuPDF at `zoom` pixels a point, and imported and drawn at the same size
// through the core object library.
void DrawBothWays(const std::vector<uint8_t>& pdf, const char* name, float zoom, Raster* reference, Raster* imported) {
  EXPECT_TRUE(RenderWithMupdf(pdf, 0, zoom, reference));
  Dump(*reference, std::string(name) + "-mupdf");

  lwtest::TempDir dir;
  lwtest::WriteFileBytes(dir / "in.pdf", pdf);
  auto* source = new CCachePdfPageContent((dir / "in.pdf").wstring().c_str());
  source->AddRef();
  {
    CTextDoc doc;
    auto* page = new CDrawingPage;
    page->SetPageSourceContent(source);
    page->SetPageSourceIndex(0);
    doc.GetRenderPagesArray().AddPage(page);
    EXPECT_TRUE(page->LoadPageContent(&doc));
    page->IntegrateTexts();
    *imported = RenderPage(*page, reference->width, reference->height, zoom / 1.33f);
    Dump(*imported, std::string(name) + "-imported");
  }
  source->Release();
}

// Imports page 1 of `pdf`, draws it at one pixel a page unit and checks it against MuPDF: outside
// the clip `in` (grown by the widest half line and the anti-aliasing) no ink where MuPDF shows
// none, and close to MuPDF's rendering everywhere. Returns the ink pixels MuPDF does not show.
long CheckAgainstMupdf(const std::vector<uint8_t>& pdf, const char* name, const std::function<bool(double, double)>& in,
                       double margin) {
  const float zoom = 1.33f;
  Raster reference, imported;
  DrawBothWays(pdf, name, zoom, &reference, &imported);
  long extra = -1;
  {
    // A pixel is outside when its centre lies more than the margin from every point inside the
    // clip (tested on a ring of points round the centre).
    auto outside = [&](int px, int py) {
      const double x = (px + 0.5) / zoom, y = (py + 0.5) / zoom;
      for (int k = 0; k < 16; ++k) {
        const double a = k * M_PI / 8;
        if (in(x + margin * std::cos(a), y + margin * std::sin(a))) return false;
      }
      return !in(x, y);
    };
    auto ink = [](const Raster& r, int x, int y) {
      const uint8_t* p = r.At(x, y);
      return p[0] < 160 || p[1] < 160 || p[2] < 160;
    };
    auto paper = [](const Raster& r, int x, int y) {
      const uint8_t* p = r.At(x, y);
      return p[0] > 240 && p[1] > 240 && p[2] > 240;
    };
    extra = 0;
    for (int y = 0; y < imported.height; ++y)
      for (int x = 0; x < imported.width; ++x)
        if (outside(x, y) && ink(imported, x, y) && paper(reference, x, y)) ++extra;

    const Difference d = Compare(imported, reference);
    std::printf("  ink outside the clip %ld; mean %.3f, ink %ld, ink off %.4f\n", extra, d.mean, d.ink, d.inkOff);
    EXPECT_GT(d.ink, 2000);
    EXPECT_LE(d.mean, 1.5);
    EXPECT_LE(d.inkOff, 0.06);
  }
  return extra;
}

// The ink pixels of drawing `a` that `other` has no ink within `reach` pixels of, and all of
// `a`'s ink pixels.
bool Ink(const Raster& r, int x, int y) {
  const uint8_t* p = r.At(x, y);
  return p[0] < 160 || p[1] < 160 || p[2] < 160;
}
std::pair<long, long> Unmatched(const Raster& a, const Raster& other, int reach) {
  long n = 0, all = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!Ink(a, x, y)) continue;
      ++all;
      bool near = false;
      for (int dy = -reach; dy <= reach && !near; ++dy)
        for (int dx = -reach; dx <= reach && !near; ++dx) {
          const int xx = x + dx, yy = y + dy;
          near = xx >= 0 && yy >= 0 && xx < other.width && yy < other.height && Ink(other, xx, yy);
        }
      if (!near) ++n;
    }
  return {n, all};
}

void CheckClippedPage(const ClipCase& c) {
  SCOPED_TRACE(c.name);
  std::printf("[%s]\n", c.name);
  const std::vector<uint8_t> pdf = CairoPdf([&](cairo_t* cr) {
    cairo_save(cr);
    c.clip(cr);
    if (c.fills) {
      DrawPlotContent(cr);
    } else {
      cairo_set_line_width(cr, 2);
      cairo_set_source_rgb(cr, 0.1, 0.2, 0.8);
      for (int i = 0; i < 12; ++i) {  // a fan of lines through the whole page
        cairo_move_to(cr, 0, 10 + 35 * i);
        cairo_line_to(cr, 400, 390 - 35 * i);
      }
      cairo_stroke(cr);
      cairo_set_source_rgb(cr, 0, 0.6, 0);
      cairo_move_to(cr, 0, 390);
      cairo_curve_to(cr, 100, -200, 300, 600, 400, 10);
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  });
  EXPECT_EQ(CheckAgainstMupdf(pdf, c.name, c.in, 1.5 + 2.0), 0) << "ink outside the clip";
}

}  // namespace

TEST(PdfImportClip, ClippedDrawingsShowOnlyInsideTheirClip) {
  const ClipCase cases[] = {
      {"axes box",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 60, 80, 280, 220);
         cairo_clip(cr);
       },
       [](double x, double y) { return x >= 60 && x <= 340 && y >= 80 && y <= 300; }, true},
      {"disc",
       [](cairo_t* cr) {
         cairo_arc(cr, 200, 200, 130, 0, 2 * M_PI);
         cairo_clip(cr);
       },
       [](double x, double y) { return std::hypot(x - 200, y - 200) <= 130; }, true},
      {"turned square",
       [](cairo_t* cr) {
         cairo_move_to(cr, 200, 40);
         cairo_line_to(cr, 360, 200);
         cairo_line_to(cr, 200, 360);
         cairo_line_to(cr, 40, 200);
         cairo_close_path(cr);
         cairo_clip(cr);
       },
       [](double x, double y) { return std::fabs(x - 200) + std::fabs(y - 200) <= 160; }, true},
      {"nested clips",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 40, 40, 250, 250);
         cairo_clip(cr);
         cairo_arc(cr, 290, 290, 150, 0, 2 * M_PI);
         cairo_clip(cr);
       },
       [](double x, double y) {
         return x >= 40 && x <= 290 && y >= 40 && y <= 290 && std::hypot(x - 290, y - 290) <= 150;
       },
       true},
      {"L-shaped window, strokes",
       [](cairo_t* cr) {
         cairo_move_to(cr, 50, 50);
         cairo_line_to(cr, 350, 50);
         cairo_line_to(cr, 350, 150);
         cairo_line_to(cr, 150, 150);
         cairo_line_to(cr, 150, 350);
         cairo_line_to(cr, 50, 350);
         cairo_close_path(cr);
         cairo_clip(cr);
       },
       [](double x, double y) {
         return (x >= 50 && x <= 350 && y >= 50 && y <= 150) || (x >= 50 && x <= 150 && y >= 50 && y <= 350);
       },
       false},
  };
  for (const ClipCase& c : cases) CheckClippedPage(c);
}

// A plot from another producer (Ghostscript, the road of dvips and gnuplot): its curves are
// clipped to the axes box, its labels and the box itself are drawn outside the clip.
TEST(PdfImportClip, GhostscriptPlotKeepsToItsAxesBox) {
  const std::vector<uint8_t> pdf = lwtest::ReadFileBytes(std::string(LW_PDF_PRODUCERS_DIR) + "/ghostscript-plot.pdf");
  ASSERT_FALSE(pdf.empty());
  // The clip: 50 40 290 230 rectclip on a page 288 points high, here y down.
  const long extra = CheckAgainstMupdf(
      pdf, "ghostscript-plot", [](double x, double y) { return x >= 50 && x <= 340 && y >= 18 && y <= 248; }, 1.0 + 2.0);
  EXPECT_LE(extra, 10) << "ink outside the axes box";
}


// Frames drawn on their clip's bounds, which cut their right and bottom sides (a figure's box on
// the figure's own bounds), each in a space of its own where rounding puts the top and left
// sides a hair outside the clip: those sides show, where MuPDF draws them, and nothing else does.
TEST(PdfImportClip, FrameOnItsClipsBoundsKeepsTheSidesInside) {
  // The frame, 3 wide, runs 2 past its clip to the right and down (y up): MuPDF shows its top and
  // left sides, half their width.
  std::string content;
  for (const char* space : {"0.99626 0 0 0.99626 71.9 -13.2", "1.5 0 0 -1.5 -250.3 790.7", "0.35277 0 0 0.35277 72.3 513.7"})
    content += std::string("q ") + space +
               " cm 217.61 225.31 150.23 80.11 re W n 3 w 217.61 223.31 152.23 82.11 re S Q\n";
  lwtest::PdfBuilder b;
  const std::vector<uint8_t> pdf = b.FinishPages({content}, "<< >>");
  Raster reference, imported;
  DrawBothWays(pdf, "frames", 2.66f, &reference, &imported);
  ASSERT_EQ(imported.width, reference.width);
  ASSERT_EQ(imported.height, reference.height);
  const auto [missing, mupdfInk] = Unmatched(reference, imported, 1);
  // A stroke along a clip's edge keeps its whole width here, the half outside of which MuPDF cuts
  // away: up to 2.25 points (6 pixels) for the widest; the sides cut away lie 8 pixels and more out.
  const auto [extra, importedInk] = Unmatched(imported, reference, 7);
  std::printf("  MuPDF's ink %ld, of it missing %ld; imported ink %ld, of it extra %ld\n", mupdfInk, missing, importedInk,
              extra);
  EXPECT_GT(mupdfInk, 2000);
  EXPECT_LE(missing, mupdfInk / 100);
  EXPECT_LE(extra, importedInk / 100);
}

// A rectangle stroked under a clip that covers half of it: the half inside stays, as MuPDF draws
// it, and the half outside goes - whichever half, in a space of its own or turned.
TEST(PdfImportClip, AStrokedRectangleHalfInsideItsClipKeepsThatHalf) {
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"left half", "q 0 0 250 792 re W n 0 0 0.8 RG 4 w 150 300 200 150 re S Q"},
      {"top half", "q 0 375 612 417 re W n 0.8 0 0 RG 4 w 150 300 200 150 re S Q"},
      {"scaled space, right half", "q 2 0 0 2 -100 -200 cm 125 0 200 600 re W n 0 0.5 0 RG 2 w 75 250 100 75 re S Q"},
      {"turned a quarter", "q 0 1 -1 0 500 100 cm 0 0 150 300 re W n 0 0 0 RG 3 w 50 100 200 150 re S Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lwtest::PdfBuilder b;
    const std::vector<uint8_t> pdf = b.FinishPages({c.content}, "<< >>");
    Raster reference, imported;
    DrawBothWays(pdf, (std::string("half-clip-") + c.name).c_str(), 1.33f, &reference, &imported);
    ASSERT_EQ(imported.width, reference.width);
    ASSERT_EQ(imported.height, reference.height);
    const auto [missing, mupdfInk] = Unmatched(reference, imported, 1);
    const auto [extra, importedInk] = Unmatched(imported, reference, 1);
    std::printf("  MuPDF's ink %ld, of it missing %ld; imported ink %ld, of it extra %ld\n", mupdfInk, missing,
                importedInk, extra);
    EXPECT_GT(mupdfInk, 300) << "the half inside shows";
    EXPECT_LE(missing, mupdfInk / 50);
    EXPECT_LE(extra, importedInk / 50);
  }
}

// A plot's frame placed as a form, stroked 0.75 wide with its left and bottom sides 0.2 outside
// the form's bounding box: their band reaches 0.175 into it, where MuPDF shows them, so they come
// too. Inside the box the import draws what MuPDF draws, pixel for pixel (kept sides outside it
// show whole, at most their width past the box); a frame 0.3 wide reaches no further than 0.15,
// and those sides show in neither drawing.
TEST(PdfImportClip, AFrameJustOutsideItsFormsBoxShowsWhereItsBandReachesIn) {
  const struct {
    const char* name;
    double width;
    double scale;  // the form's matrix, scaling it about its origin
    bool outerSidesShow;
  } cases[] = {
      {"0.75 wide", 0.75, 1, true},
      {"0.75 wide, form scaled 1.5", 0.75, 1.5, true},
      {"0.3 wide", 0.3, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::printf("[form frame %s]\n", c.name);
    lwtest::PdfBuilder b;
    char form[160], matrix[80], frame[120];
    std::snprintf(matrix, sizeof matrix, "/Matrix [%g 0 0 %g 0 0]", c.scale, c.scale);
    std::snprintf(form, sizeof form, "/Type /XObject /Subtype /Form /BBox [0 0 200 100] %s", matrix);
    std::snprintf(frame, sizeof frame, "0 0 0 RG %g w -0.2 -0.2 200.2 100.2 re S", c.width);
    const int formObj = b.AddStream(form, std::string(frame));
    const double w = 200 * c.scale + 60, h = 100 * c.scale + 60;  // the form at (30, 30)
    char media[80];
    std::snprintf(media, sizeof media, "[0 0 %g %g]", w, h);
    const std::vector<uint8_t> pdf = b.FinishPages({"q 1 0 0 1 30 30 cm /Fm1 Do Q"},
                                                   "<< /XObject << /Fm1 " + std::to_string(formObj) + " 0 R >> >>",
                                                   {media});
    const float zoom = 8;
    Raster reference, imported;
    DrawBothWays(pdf, (std::string("form-frame-") + c.name).c_str(), zoom, &reference, &imported);
    ASSERT_EQ(imported.width, reference.width);
    ASSERT_EQ(imported.height, reference.height);
    // The box in pixels (y down); the box's edges fall on pixel edges.
    const double x0 = 30 * zoom, x1 = (30 + 200 * c.scale) * zoom, y0 = (h - 30 - 100 * c.scale) * zoom,
                 y1 = (h - 30) * zoom;
    long inside = 0, off = 0, mupdfInk = 0, mupdfOuterInk = 0, importedOuterInk = 0, farOut = 0;
    const double reach = c.width * c.scale * zoom + 1;  // the whole width past the box, and anti-aliasing
    for (int y = 0; y < reference.height; ++y)
      for (int x = 0; x < reference.width; ++x) {
        const double cx = x + 0.5, cy = y + 0.5;
        const bool in = cx > x0 && cx < x1 && cy > y0 && cy < y1;
        // Along the left and bottom edges, away from the corners the other sides reach.
        const bool outerSides =
            (cx < x0 + 4 && cy > y0 + 10 && cy < y1 - 10) || (cy > y1 - 4 && cx > x0 + 10 && cx < x1 - 10);
        if (in) {
          ++inside;
          int worst = 0;
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(reference.At(x, y)[k] - imported.At(x, y)[k]));
          if (worst > 48) ++off;
          if (Ink(reference, x, y)) {
            ++mupdfInk;
            if (outerSides) ++mupdfOuterInk;
          }
          if (Ink(imported, x, y) && outerSides) ++importedOuterInk;
        } else {
          EXPECT_FALSE(Ink(reference, x, y)) << x << "," << y;
          const double dx = std::max({x0 - cx, cx - x1, 0.0}), dy = std::max({y0 - cy, cy - y1, 0.0});
          if (Ink(imported, x, y) && std::hypot(dx, dy) > reach) ++farOut;
        }
      }
    std::printf("  inside the box %ld pixels, %ld differ; MuPDF's ink %ld, along the outer sides %ld (imported %ld)\n",
                inside, off, mupdfInk, mupdfOuterInk, importedOuterInk);
    EXPECT_GT(mupdfInk, 2000);
    EXPECT_LE(off, mupdfInk / 500) << "inside the box, the import draws what MuPDF draws";
    if (c.outerSidesShow) {
      EXPECT_GT(mupdfOuterInk, 2000);
    } else {
      EXPECT_EQ(mupdfOuterInk, 0);
    }
    EXPECT_EQ(farOut, 0) << "ink further from the box than the frame's width";
  }
}
