// Pages that would make the import spend without bound are cut before the spending: the page keeps
// what came before and says it was simplified, or the damaged part alone is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingParser.h"

using namespace pstest;

namespace {

std::vector<int32_t> Kinds(const std::vector<PdfPageOmission>& omitted) {
  std::vector<int32_t> kinds;
  for (const PdfPageOmission& o : omitted) kinds.push_back(o.kind);
  return kinds;
}

// A filled square before and after what is tried, so that what came before is seen kept.
std::string Around(const std::string& inside) { return "0 0 1 rg 5 5 20 20 re f\n" + inside + "\n0 1 0 rg 50 5 20 20 re f\n"; }

}  // namespace

// Each page of these files would have MuPDF allocate or draw without end; each is cut where the
// spending starts, keeps the square drawn before and is told as simplified.
TEST(PagesieveBudget, SpendingWithoutBoundIsCutAndTold) {
  struct Case {
    const char* name;
    std::string content;
    std::string resources;
    size_t pathsAtLeast;  // the squares drawn before (and after, where the page goes on)
    int32_t told = kPdfPageSimplified;
    std::string function = "";  // the dictionary of the function stream FUNCTION stands for
  };
  std::vector<Case> cases;
  {
    // An inline image declaring 30,000 x 30,000 grey pixels: MuPDF would make room for 900 MB.
    cases.push_back({"inline image of 30,000 x 30,000", Around("BI /W 30000 /H 30000 /CS /G /BPC 8 ID\nabcd\nEI"),
                     "<< >>", 1});
  }
  {
    // A million graphics states pushed, each a few hundred bytes.
    std::string q;
    q.reserve(2000000);
    for (int i = 0; i < 1000000; ++i) q += "q\n";
    cases.push_back({"10^6 nested q", Around(q), "<< >>", 1});
  }
  {
    // A shading whose sampled function declares 65,536 x 65,536 samples of 3 values.
    const std::string shading =
        "<< /Shading << /Sh1 << /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Function FUNCTION 0 R >> >> >>";
    const std::string samples = "/Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [65536 65536] /BitsPerSample 8";
    cases.push_back({"sampled function of 2^32 samples", Around("/Sh1 sh"), shading, 2, kPdfPartUnreadable,
                     "/FunctionType 0 " + samples});
    // A function without a type is read as sampled (type 0).
    cases.push_back({"sampled function of 2^32 samples without its type", Around("/Sh1 sh"), shading, 2,
                     kPdfPartUnreadable, samples});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lwtest::PdfBuilder b;
    std::string resources = c.resources;
    if (const size_t at = resources.find("FUNCTION"); at != std::string::npos)
      resources.replace(at, 8, std::to_string(b.AddStream(c.function, std::string("abcd"))));
    const auto pdf = b.FinishPages({c.content}, resources);
    lwtest::TempDir dir;
    auto engine = OpenBytes(dir, pdf);
    RecordingParser rec;
    EXPECT_TRUE(engine->parse_pdf_page(1, &rec));
    EXPECT_GE(rec.paths.size(), c.pathsAtLeast);
    EXPECT_EQ(Kinds(engine->last_page_omissions()), std::vector<int32_t>{c.told});
  }
}

// A tiling pattern whose step is a tiny fraction of the area it fills is left out before a tile is
// drawn; a pattern of a few tiles is drawn as before.
TEST(PagesieveBudget, TilingPatternsOfTooManyTilesAreLeftOut) {
  const auto patterned = [](const char* step) {
    lwtest::PdfBuilder b;
    const int pattern = b.AddStream(std::string("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] "
                                                "/XStep ") + step + " /YStep " + step + " /Resources << >>",
                                    std::string("1 0 0 rg 0 0 0.5 0.5 re f"));
    return b.FinishPages({"0 0 1 rg 5 5 20 20 re f /Pattern cs /P1 scn 0 0 612 792 re f"},
                         "<< /Pattern << /P1 " + std::to_string(pattern) + " 0 R >> >>");
  };
  {
    SCOPED_TRACE("a step of 0.001");
    lwtest::TempDir dir;
    auto engine = OpenBytes(dir, patterned("0.001"));
    RecordingParser rec;
    EXPECT_TRUE(engine->parse_pdf_page(1, &rec));
    EXPECT_EQ(rec.paths.size(), 1u);
    EXPECT_TRUE(rec.images.empty());
    EXPECT_EQ(Kinds(engine->last_page_omissions()), std::vector<int32_t>{kPdfPageSimplified});
  }
  {
    SCOPED_TRACE("a step of 1");
    lwtest::TempDir dir;
    auto engine = OpenBytes(dir, patterned("1"));
    RecordingParser rec;
    EXPECT_TRUE(engine->parse_pdf_page(1, &rec));
    EXPECT_EQ(rec.images.size(), 1u) << "the pattern, rasterised";
    EXPECT_TRUE(engine->last_page_omissions().empty());
  }
}

// A damaged image leaves the page readable: the other pages and the rest of its page come, and
// the image is named as left out. A page tree that claims more pages than it holds gives those it
// holds.
TEST(PagesieveBudget, ADamagedImageIsLeftOutAndMissingPagesAreNotCounted) {
  lwtest::PdfBuilder b;
  const int jpx = b.AddStream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /Filter /JPXDecode",
                              std::string("\x00\x00\x00\x0cjP  \r\n\x87\n", 12) + "garbage that is no codestream");
  const auto pdf = b.FinishPages({Around(""), Around("q 100 0 0 100 100 100 cm /Im1 Do Q"), Around("")},
                                 "<< /XObject << /Im1 " + std::to_string(jpx) + " 0 R >> >>");
  lwtest::TempDir dir;
  auto engine = OpenBytes(dir, pdf);
  ASSERT_EQ(engine->Get_Pages_Counts(), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    RecordingParser rec;
    EXPECT_TRUE(engine->parse_pdf_page(page, &rec));
    EXPECT_EQ(rec.paths.size(), 2u);
    EXPECT_TRUE(rec.images.empty());
    EXPECT_EQ(Kinds(engine->last_page_omissions()),
              page == 2 ? std::vector<int32_t>{kPdfImageUnreadable} : std::vector<int32_t>{});
  }

  // Five pages claimed, three there.
  std::string text(pdf.begin(), pdf.end());
  const size_t count = text.find("/Count 3");
  ASSERT_NE(count, std::string::npos);
  text.replace(count, 8, "/Count 5");
  auto claimed = OpenBytes(dir, std::vector<uint8_t>(text.begin(), text.end()), "claimed.pdf");
  EXPECT_EQ(claimed->Get_Pages_Counts(), 3);
  RecordingParser last;
  EXPECT_TRUE(claimed->parse_pdf_page(3, &last));
}


// A file cut short (a download stopped halfway): MuPDF repairs it and draws what is there, a page
// whose content stream is cut or missing as less or nothing at all. Those pages are told; the
// pages before the cut, and the whole file, tell nothing.
TEST(PagesieveBudget, PagesOfAFileCutShortAreTold) {
  // Page objects first, then the content streams, each 50 squares, page 3's last in the file.
  const lwtest::StreamsLastPdf file = lwtest::MakeStreamsLastPdf();
  const std::vector<uint8_t>& whole = file.bytes;
  const int* contents = file.contents;
  const std::string text(whole.begin(), whole.end());
  const auto at = [&](int object) {
    const size_t p = text.find("\n" + std::to_string(object) + " 0 obj");
    EXPECT_NE(p, std::string::npos);
    return p + 1;
  };
  const struct {
    const char* name;
    size_t length;
    std::vector<bool> told;  // pages 1 to 3
  } cases[] = {
      {"the whole file", whole.size(), {false, false, false}},
      {"cut before the cross-reference table", text.rfind("xref"), {false, false, false}},
      {"cut in page 3's content", at(contents[2]) + 300, {false, false, true}},
      {"cut before page 3's content", at(contents[2]), {false, false, true}},
      {"cut in page 2's content", at(contents[1]) + 300, {false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lwtest::TempDir dir;
    auto engine = OpenBytes(dir, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.length)));
    ASSERT_EQ(engine->Get_Pages_Counts(), 3);
    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      RecordingParser rec;
      EXPECT_TRUE(engine->parse_pdf_page(page, &rec));
      if (!c.told[page - 1]) EXPECT_EQ(rec.paths.size(), 50u);
      EXPECT_EQ(Kinds(engine->last_page_omissions()),
                c.told[page - 1] ? std::vector<int32_t>{kPdfPartUnreadable} : std::vector<int32_t>{});
    }
  }
}
