// Pages that would make the import spend without bound are cut before the spending: the page keeps
// what came before and says it was simplified, or the damaged part alone is left out.
#include <gtest/gtest.h>
#include <zlib.h>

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

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string packed(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                      data.size(), 9),
            Z_OK);
  packed.resize(size);
  return packed;
}

// `bytes` of content that draws nothing: comment lines.
std::string Comments(size_t bytes) {
  const std::string line = "% nothing but a comment, over and over" + std::string(25, '.') + "\n";
  std::string s;
  s.reserve(bytes + line.size());
  while (s.size() < bytes) s += line;
  return s;
}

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

// Content that unpacks to far more than it takes in the file, or that makes MuPDF read without
// drawing, is cut: the page keeps what came before and is told as simplified, within its time.
TEST(PagesieveBudget, ContentThatUnpacksOrRunsWithoutBoundIsCut) {
  struct Case {
    const char* name;
    size_t paths;  // the squares drawn before the cut (and after it, where the page goes on)
    double seconds = 5;
  };
  const auto open = [](lwtest::TempDir& dir, const std::vector<uint8_t>& pdf, const Case& c) {
    auto engine = OpenBytes(dir, pdf);
    engine->set_page_time_limit(c.seconds);
    RecordingParser rec;
    EXPECT_TRUE(engine->parse_pdf_page(1, &rec));
    EXPECT_EQ(rec.paths.size(), c.paths);
    EXPECT_EQ(Kinds(engine->last_page_omissions()), std::vector<int32_t>{kPdfPageSimplified});
    // Once cut, the document holds the cut content: the page reads the same again.
    RecordingParser again;
    EXPECT_TRUE(engine->parse_pdf_page(1, &again));
    EXPECT_EQ(again.paths.size(), c.paths);
    EXPECT_EQ(Kinds(engine->last_page_omissions()), std::vector<int32_t>{kPdfPageSimplified});
  };
  {
    // One stream of 1 MiB (1 KiB packed) listed 200 times among the page's contents: 200 MiB.
    const Case c{"a packed stream listed 200 times", 1};
    SCOPED_TRACE(c.name);
    lwtest::PdfBuilder b;
    const int catalog = b.Reserve(), tree = b.Reserve(), page = b.Reserve();
    const int before = b.AddStream("", std::string("0 0 1 rg 5 5 20 20 re f\n"));
    const int bomb = b.AddStream("/Filter /FlateDecode", Deflate(Comments(1 << 20)));
    const int after = b.AddStream("", std::string("0 1 0 rg 50 5 20 20 re f\n"));
    std::string list = "[" + std::to_string(before) + " 0 R ";
    for (int i = 0; i < 200; ++i) list += std::to_string(bomb) + " 0 R ";
    list += std::to_string(after) + " 0 R]";
    b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    b.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    b.Set(page, "<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 612 792] /Resources << >> /Contents " +
                    list + " >>");
    lwtest::TempDir dir;
    open(dir, b.Finish(catalog), c);
  }
  const struct {
    Case c;
    std::string filter;  // the form's /Filter entry
    std::string packed;  // its content, packed
    std::string content;  // the page's content, drawing the form as /Fm
  } forms[] = {
      // A form packed twice over: 300 bytes in the file, 64 MiB unpacked.
      {{"a form of 64 MiB packed twice", 2},
       "/Filter [/FlateDecode /FlateDecode]",
       Deflate(Deflate(Comments(size_t{64} << 20))),
       Around("/Fm Do")},
      // A form of 4 MiB that draws nothing, drawn 100,000 times: hundreds of gigabytes read. The
      // page is stopped at its time limit.
      {{"a form drawn 100,000 times", 1, 0.5}, "/Filter /FlateDecode", Deflate(Comments(size_t{4} << 20)), [] {
         std::string draws;
         for (int i = 0; i < 100000; ++i) draws += "/Fm Do\n";
         return Around(draws);
       }()},
  };
  EXPECT_LT(forms[0].packed.size(), 4096u);
  for (const auto& f : forms) {
    SCOPED_TRACE(f.c.name);
    lwtest::PdfBuilder b;
    const int form = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + f.filter, f.packed);
    lwtest::TempDir dir;
    open(dir, b.FinishPages({f.content}, "<< /XObject << /Fm " + std::to_string(form) + " 0 R >> >>"), f.c);
  }
}
