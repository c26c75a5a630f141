// Crafted files opened by the program itself, through its real entry under Xvfb: each opens and
// tells what it left out, or is refused with the reason; the window goes on either way.
//
//   program_hostile_files_gui_test              writes the files that are cheap to make and opens
//                                               them one after another, checking the messages;
//   program_hostile_files_gui_test --write DIR  writes every crafted file (some take hundreds of
//                                               megabytes to make) into DIR and ends;
//   program_hostile_files_gui_test --open FILE  starts the program with FILE, prints the seconds
//                                               from the start to the end of the open and what
//                                               the open told, and ends (for /usr/bin/time -v).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gdiplus/gdiplus.h>
#include <lwstr.h>
#include <vectorloom/BitmapRes.h>
#include <zlib.h>

#include "LeafwrightApp.h"
#include "LeafwrightDoc.h"
#include "LfwSections.h"
#include "MainFrame.h"
#include "PageBusiPage.h"
#include "PageObjectRecords.h"
#include "PageShapeObj.h"
#include "PageVideoObj.h"
#include "PdfFixtures.h"
#include "ProgramHarness.h"

namespace fs = std::filesystem;

namespace {

using programharness::Check;
using programharness::MessageBoxes;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// The crafted files

// A document file of pages written by WriteLfwDocument; `fill` adds each page's objects.
bool WriteDocument(const fs::path& path, int pages, float width, float height,
                   const std::function<void(CPageBusiPage&, int)>& fill) {
  CLeafwrightDoc doc;
  for (int i = 0; i < pages; ++i) {
    auto* page = new CPageBusiPage;
    page->SetPageContentLoaded(1);
    page->SetLogWidth(width);
    page->SetLogHeight(height);
    page->SetPageLogUnit(Vectorloom::UNIT_INCH);
    if (fill) fill(*page, i);
    doc.GetRenderPagesArray().AddPage(page);
  }
  CFile file;
  if (!file.Open(lw::Utf8ToWide(path.string()).c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  CString error;
  const bool ok = WriteLfwDocument(&doc, file, nullptr, &error);
  file.Close();
  return ok;
}

CPageShapeObj* Square(float x) {
  auto* shape = new CPageShapeObj;
  shape->AddRectanglePath({0, 0, 20, 20});
  shape->SetTransMatrix(Vectorloom::CQorTransMatrix::Translation(x, 10), false);
  shape->SetFillKind(Vectorloom::RENDER_KIND_SOLID);
  shape->CreatePathStorage();
  return shape;
}

// Page records made on demand, `size` bytes each: the page header (width x height inches), the
// object count, the shape record `count` times, then zeros. With `onlyFirst`, pages after the
// first are empty.
class CMadePageWriter : public CZipSavingInterface {
 public:
  CMadePageWriter(uint32_t count, size_t size, unsigned pages = 1, float width = 8.5f, float height = 11.0f,
                  bool onlyFirst = false, uint32_t countedShort = 0)
      : CZipSavingInterface("Page"), m_count(count), m_size(size), m_pages(pages), m_width(width), m_height(height),
        m_onlyFirst(onlyFirst), m_countedShort(countedShort) {}
  unsigned GetBlocksCount() const override { return m_pages; }
  bool SavingIndexs(CFile* file) const override {
    const uint32_t n = m_pages;
    file->Write(&n, 4);
    const Bytes entries(static_cast<size_t>(m_pages) * kLfwPageEntrySize, 0);
    file->Write(entries.data(), static_cast<UINT>(entries.size()));
    return true;
  }
  unsigned char* MakeBlockContent(int index, unsigned long& raw, const CString&, const CString&) override {
    const uint32_t objects = m_onlyFirst && index > 0 ? 0 : m_count;
    const size_t wanted = m_onlyFirst && index > 0 ? 0 : m_size;
    CMemFile shape(256);
    CPageShapeObj* square = Square(0);
    square->AddRef();
    SavePageObject(shape, *square, CString(kLfwVersion2));
    square->Release();
    const size_t record = static_cast<size_t>(shape.GetLength());
    const size_t size = std::max(wanted, 20 + record * objects);
    auto* p = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!p) return nullptr;
    const uint32_t unit = Vectorloom::UNIT_INCH, flags = 0;
    std::memcpy(p, &m_width, 4);
    std::memcpy(p + 4, &m_height, 4);
    std::memcpy(p + 8, &unit, 4);
    std::memcpy(p + 12, &flags, 4);
    const uint32_t counted = objects - std::min(objects, m_countedShort);
    std::memcpy(p + 16, &counted, 4);
    for (uint32_t i = 0; i < objects; ++i) std::memcpy(p + 20 + i * record, shape.GetBufferPtr(), record);
    raw = size;
    return p;
  }


 private:
  uint32_t m_count;
  size_t m_size;
  unsigned m_pages;
  float m_width, m_height;
  bool m_onlyFirst;
  uint32_t m_countedShort;  // the page header counts this many objects fewer than follow
};

// A document file of such pages and empty picture, font and video sections (written as they come,
// sizes the program's own writer refuses included).
bool WriteMadePage(const fs::path& path, uint32_t count, size_t size, unsigned pageCount = 1, float width = 8.5f,
                   float height = 11.0f, bool onlyFirst = false, uint32_t countedShort = 0) {
  CFile file;
  if (!file.Open(lw::Utf8ToWide(path.string()).c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  WriteLfwFileHeader(file);
  CMadePageWriter pages(count, size, pageCount, width, height, onlyFirst, countedShort);
  Vectorloom::CBitmapResObjsList noPictures;
  CZipSavingBitmapResObjs pictures(noPictures);
  GlyphweaveLib::CEmbedFontResManager noFonts;
  CBaseZipSavingEmbedFont fonts(noFonts);
  CVideoFilePathsMap noClips;
  CDeflateSavingVideos clips(noClips);
  pages.SavingBlockTag(&file);
  pictures.SavingBlockTag(&file);
  fonts.SavingBlockTag(&file);
  clips.SavingBlockTag(&file);
  const CString v1(kLfwVersion1), v2(kLfwVersion2);
  const bool ok = pages.SavingBlocks(&file, v1, v2, nullptr) && pictures.SavingBlocks(&file, v1, v2, nullptr) &&
                  fonts.SavingBlocks(&file, v1, v2, nullptr) && clips.SavingBlocks(&file, v1, v2, nullptr);
  file.Close();
  return ok;
}

// A PDF page of `count` 1 x 1 rectangles, each filled.
Bytes RectanglesPdf(int count) {
  std::string content;
  content.reserve(static_cast<size_t>(count) * 16);
  for (int i = 0; i < count; ++i) content += std::to_string(i % 600) + " " + std::to_string(i / 600 % 780) + " 1 1 re f\n";
  lwtest::PdfBuilder b;
  return b.FinishPages({content}, "<< >>");
}

// A 1 x 1 image whose soft mask declares 60,000 x 60,000 pixels (of four bytes).
Bytes MaskPdf() {
  lwtest::PdfBuilder b;
  const int mask = b.AddStream("/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               Bytes(4, 0));
  const int img = b.AddStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /SMask " + std::to_string(mask) + " 0 R",
                              Bytes{1, 2, 3});
  return b.FinishPages({"0 0 1 rg 5 5 20 20 re f", "q 9 0 0 9 50 50 cm /Im1 Do Q"},
                       "<< /XObject << /Im1 " + std::to_string(img) + " 0 R >> >>");
}

// Page 2's image lies in resources nested 20,000 deep; page 3's dictionary itself is.
Bytes DeepPdf(bool deepPage) {
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  lwtest::PdfBuilder b;
  const int img = b.AddStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8",
                              Bytes{7});
  if (deepPage) return b.FinishPages({"0 0 1 rg 5 5 20 20 re f"}, "<< /Deep " + deep + " >>");
  const int res = b.Add("<< /XObject << /Im1 " + std::to_string(img) + " 0 R >> /Deep " + deep + " >>");
  return b.FinishPages({"0 0 1 rg 5 5 20 20 re f", "0 0 1 rg 5 5 20 20 re f q 9 0 0 9 50 50 cm /Im1 Do Q"},
                       std::to_string(res) + " 0 R");
}

// One 8000 x 8000 image (Flate-packed RGB) drawn over the whole of each of 32 pages.
Bytes LargeImagePdf() {
  constexpr int kSide = 8000;
  Bytes rgb(static_cast<size_t>(kSide) * kSide * 3);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* px = rgb.data() + (static_cast<size_t>(y) * kSide + x) * 3;
      px[0] = static_cast<uint8_t>(x * 255 / kSide);
      px[1] = static_cast<uint8_t>(y * 255 / kSide);
      px[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
    }
  lwtest::PdfBuilder b;
  const int img = b.AddStream("/Type /XObject /Subtype /Image /Width 8000 /Height 8000 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8",
                              rgb);
  rgb = Bytes();
  return b.FinishPages(std::vector<std::string>(32, "q 612 0 0 792 0 0 cm /Im1 Do Q"),
                       "<< /XObject << /Im1 " + std::to_string(img) + " 0 R >> >>");
}

// ---------------------------------------------------------------------------------------------
// Files of the second wave: budgets per document, tiles, damaged images

Bytes ReadAll(const fs::path& p) { return lwtest::ReadFileBytes(p); }
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
void PutLe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBe32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// A zlib stream of `total` bytes that `fill` writes piece by piece (at most 1 MiB at a time),
// packed as runs (quick, and about 1,000 to 1 for the zeros the bombs are made of).
Bytes Deflate(uint64_t total, const std::function<void(uint8_t*, size_t, uint64_t)>& fill) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE);
  Bytes in(1u << 20), out;
  Bytes chunk(1u << 20);
  for (uint64_t done = 0;;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(in.size(), total - done));
    fill(in.data(), n, done);
    done += n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    const int flush = done == total ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      rc = deflate(&z, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
    if (flush == Z_FINISH && rc == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return out;
}

void PutPngChunk(Bytes& b, const char* type, const Bytes& data) {
  PutBe32(b, static_cast<uint32_t>(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  PutBe32(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

// A PNG of side x side transparent RGBA pixels (1 GiB decoded at 16,384), packed to about 1 MB.
Bytes BlankPng(uint32_t side) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBe32(header, side);
  PutBe32(header, side);
  for (uint8_t v : {8, 6, 0, 0, 0}) header.push_back(v);
  PutPngChunk(png, "IHDR", header);
  const uint64_t row = 1 + uint64_t{side} * 4;
  PutPngChunk(png, "IDAT", Deflate(row * side, [](uint8_t* p, size_t n, uint64_t) { std::memset(p, 0, n); }));
  PutPngChunk(png, "IEND", {});
  return png;
}

// A document file whose page shows four pictures (four entries of the picture section), then the
// entries of the last three pointed at blocks appended to the file: `blocks[i]` packed, `raw[i]`
// bytes declared (entries sharing one block when the same block is given). The first entry keeps
// its block: readers take the index's entry size from where the first block starts.
bool WritePictureEntries(const fs::path& p, const std::vector<Bytes>& blocks, const std::vector<uint32_t>& raw,
                         const std::vector<int>& blockOf) {
  const bool ok = WriteDocument(p, 1, 8.5f, 11.0f, [](CPageBusiPage& page, int) {
    for (int i = 0; i < 4; ++i) {
      auto* res = new Vectorloom::CExternalBmpResObj(CString(std::wstring(L"/p/picture-") + wchar_t(L'a' + i) + L".png"), 10 + i, 20);
      res->AddRef();
      res->SetGdiBitmap(new Gdiplus::Bitmap(5, 3, Gdiplus::PixelFormat32bppARGB), nullptr, 1);
      CPageShapeObj* shape = Square(30.0f * i);
      shape->SetFillKind(Vectorloom::RENDER_KIND_BITMAP);
      shape->GetFillDefinition().SetRenderBitmap(res);
      res->Release();
      page.AddShapeObject(shape);
    }
  });
  if (!ok) return false;
  Bytes file = ReadAll(p);
  const size_t index = Le32(file, kLfwSectionHeadersPos + 12 + 4);
  if (Le32(file, index) != 4) return false;
  std::vector<uint32_t> at;
  for (const Bytes& b : blocks) {
    at.push_back(static_cast<uint32_t>(file.size()));
    file.insert(file.end(), b.begin(), b.end());
  }
  for (int i = 0; i < 3; ++i) {
    const size_t entry = index + 4 + static_cast<size_t>(i + 1) * kLfwDibsEntrySize;
    PutLe32(file, entry, at[static_cast<size_t>(blockOf[i])]);
    PutLe32(file, entry + 4, raw[static_cast<size_t>(blockOf[i])]);
    PutLe32(file, entry + 8, static_cast<uint32_t>(blocks[static_cast<size_t>(blockOf[i])].size()));
  }
  lwtest::WriteFileBytes(p, file);
  return true;
}

// Pages of a made file whose index entries 2.. point at the first page's block.
bool WriteSharedPages(const fs::path& p, uint32_t shapes, unsigned pages) {
  if (!WriteMadePage(p, shapes, 0, pages, 8.5f, 11.0f, true)) return false;
  Bytes file = ReadAll(p);
  const size_t index = Le32(file, kLfwSectionHeadersPos + 4) + 4;
  for (unsigned i = 1; i < pages; ++i)
    for (unsigned k = 0; k < 3; ++k) PutLe32(file, index + i * kLfwPageEntrySize + 4 * k, Le32(file, index + 4 * k));
  lwtest::WriteFileBytes(p, file);
  return true;
}

// A made file of `pages` pages of one square each in `raw` bytes (the record, then zeros): the
// first page's block as the program's writer packs it, the others copies of it appended to the
// file and packed as runs (the index's entry size is read from where the first block starts).
bool WriteAppendedPages(const fs::path& p, unsigned pages, uint32_t raw) {
  if (!WriteMadePage(p, 1, raw, pages, 8.5f, 11.0f, true)) return false;
  Bytes file = ReadAll(p);
  const size_t index = Le32(file, kLfwSectionHeadersPos + 4) + 4;
  Bytes record(Le32(file, index + 4));
  uLongf length = static_cast<uLongf>(record.size());
  if (uncompress(record.data(), &length, file.data() + Le32(file, index), Le32(file, index + 8)) != Z_OK ||
      length != raw)
    return false;
  const Bytes block =
      Deflate(raw, [&](uint8_t* out, size_t n, uint64_t from) { std::memcpy(out, record.data() + from, n); });
  for (unsigned i = 1; i < pages; ++i) {
    PutLe32(file, index + i * kLfwPageEntrySize, static_cast<uint32_t>(file.size()));
    PutLe32(file, index + i * kLfwPageEntrySize + 4, raw);
    PutLe32(file, index + i * kLfwPageEntrySize + 8, static_cast<uint32_t>(block.size()));
    file.insert(file.end(), block.begin(), block.end());
  }
  lwtest::WriteFileBytes(p, file);
  return true;
}

// A PDF of three pages of 50 squares each, their content streams last in the file, cut in the
// middle of page 2's (as a download stopped there).
Bytes CutShortPdf() {
  const lwtest::StreamsLastPdf file = lwtest::MakeStreamsLastPdf();
  Bytes pdf = file.bytes;
  const int* contents = file.contents;
  const std::string text(pdf.begin(), pdf.end());
  pdf.resize(text.find("\n" + std::to_string(contents[1]) + " 0 obj") + 300);
  return pdf;
}

// A JPEG of 16 x 8 pixels whose frame header claims 16,384 x 16,384.
Bytes JpegClaiming16384() {
  Bytes jpeg = lwtest::MakeJpeg(16, 8);
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 7] = 0x40;
      jpeg[i + 6] = jpeg[i + 8] = 0;
      break;
    }
  return jpeg;
}

// A PDF of one page drawing `content` over `resources`; `objects` adds objects first and gives
// the text that replaces "OBJ" in the resources.
bool WritePdf(const fs::path& p, const std::vector<std::string>& contents, const std::string& resources,
              const std::function<std::string(lwtest::PdfBuilder&)>& objects = nullptr) {
  lwtest::PdfBuilder b;
  std::string res = resources;
  if (objects) {
    const std::string made = objects(b);
    for (size_t at; (at = res.find("OBJ")) != std::string::npos;) res.replace(at, 3, made);
  }
  lwtest::WriteFileBytes(p, b.FinishPages(contents, res));
  return true;
}

const std::string kSquares = "0 0 1 rg 5 5 20 20 re f\n";

struct Crafted {
  const char* name;
  bool cheap;
  std::function<bool(const fs::path&)> write;
};

const std::vector<Crafted>& CraftedFiles() {
  static const std::vector<Crafted> files = {
      {"size-zero.lfw", true, [](const fs::path& p) { return WriteMadePage(p, 0, 0, 2, 0.0f, 11.0f); }},
      {"size-negative.lfw", true, [](const fs::path& p) { return WriteMadePage(p, 0, 0, 2, 8.5f, -11.0f); }},
      {"size-1e30.lfw", true, [](const fs::path& p) { return WriteMadePage(p, 0, 0, 2, 1e30f, 11.0f); }},
      {"mask.pdf", true, [](const fs::path& p) { lwtest::WriteFileBytes(p, MaskPdf()); return true; }},
      {"deep-resources.pdf", true, [](const fs::path& p) { lwtest::WriteFileBytes(p, DeepPdf(false)); return true; }},
      {"deep-page.pdf", true, [](const fs::path& p) { lwtest::WriteFileBytes(p, DeepPdf(true)); return true; }},
      {"page-250in.pdf", true,
       [](const fs::path& p) {
         lwtest::PdfBuilder b;
         lwtest::WriteFileBytes(p, b.FinishPages({"0 0 1 rg 0 0 18000 14400 re f"}, "<< >>", {"[0 0 18000 14400]"}));
         return true;
       }},
      {"userunit.pdf", true,
       [](const fs::path& p) {
         lwtest::PdfBuilder b;
         lwtest::WriteFileBytes(p, b.FinishPages({"0 0 1 rg 0 0 200 100 re f"}, "<< >>", {"[0 0 200 100] /UserUnit 100"}));
         return true;
       }},
      {"tiling-tiny-step.pdf", true,
       [](const fs::path& p) {
         return WritePdf(p, {kSquares + "/Pattern cs /P1 scn 0 0 612 792 re f"}, "<< /Pattern << /P1 OBJ 0 R >> >>",
                         [](lwtest::PdfBuilder& b) {
                           return std::to_string(b.AddStream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                                                             "/BBox [0 0 1 1] /XStep 0.0001 /YStep 0.0001 /Resources << >>",
                                                             std::string("1 0 0 rg 0 0 0.5 0.5 re f")));
                         });
       }},
      {"jpx-damaged.pdf", true,
       [](const fs::path& p) {
         return WritePdf(p, {kSquares, kSquares + "q 100 0 0 100 100 100 cm /Im1 Do Q", kSquares},
                         "<< /XObject << /Im1 OBJ 0 R >> >>", [](lwtest::PdfBuilder& b) {
                           return std::to_string(b.AddStream("/Type /XObject /Subtype /Image /Width 64 /Height 64 "
                                                             "/Filter /JPXDecode",
                                                             std::string("\x00\x00\x00\x0cjP  \r\n\x87\n", 12) +
                                                                 "no codestream follows"));
                         });
       }},
      {"pages-claimed.pdf", true,
       [](const fs::path& p) {
         lwtest::PdfBuilder b;
         Bytes pdf = b.FinishPages({kSquares, kSquares, kSquares}, "<< >>");
         std::string text(pdf.begin(), pdf.end());
         text.replace(text.find("/Count 3"), 8, "/Count 9");
         lwtest::WriteFileBytes(p, Bytes(text.begin(), text.end()));
         return true;
       }},
      {"sampled-function.pdf", true,
       [](const fs::path& p) {
         return WritePdf(p, {kSquares + "/Sh1 sh"},
                         "<< /Shading << /Sh1 << /ShadingType 1 /ColorSpace /DeviceRGB /Function OBJ 0 R >> >> >>",
                         [](lwtest::PdfBuilder& b) {
                           return std::to_string(b.AddStream("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] "
                                                             "/Size [65536 65536] /BitsPerSample 8",
                                                             std::string("abcd")));
                         });
       }},
      {"inline-30000.pdf", true,
       [](const fs::path& p) {
         return WritePdf(p, {kSquares + "BI /W 30000 /H 30000 /CS /G /BPC 8 ID\nabcd\nEI\n"}, "<< >>");
       }},
      {"text-1e30.pdf", true,
       [](const fs::path& p) {
         return WritePdf(p, {kSquares + "BT /F1 1000000000000000000000000000000 Tf 72 700 Td (Huge) Tj ET"},
                         "<< /Font << /F1 OBJ 0 R >> >>", [](lwtest::PdfBuilder& b) {
                           return std::to_string(b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
                         });
       }},
      {"q-1m.pdf", true,
       [](const fs::path& p) {
         std::string q;
         for (int i = 0; i < 1000000; ++i) q += "q\n";
         return WritePdf(p, {kSquares + q}, "<< >>");
       }},
      {"form-packed-twice.pdf", true,
       [](const fs::path& p) {
         // A form of 64 MiB of blanks, packed twice over into a few hundred bytes, drawn three times.
         const Bytes once = Deflate(uint64_t{64} << 20, [](uint8_t* out, size_t n, uint64_t) { std::memset(out, ' ', n); });
         const Bytes twice =
             Deflate(once.size(), [&](uint8_t* out, size_t n, uint64_t from) { std::memcpy(out, once.data() + from, n); });
         return WritePdf(p, {kSquares + "/Fm Do /Fm Do /Fm Do"}, "<< /XObject << /Fm OBJ 0 R >> >>",
                         [&](lwtest::PdfBuilder& b) {
                           return std::to_string(b.AddStream(
                               "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter [/FlateDecode /FlateDecode]", twice));
                         });
       }},
      {"rectangles-1m.pdf", true, [](const fs::path& p) { lwtest::WriteFileBytes(p, RectanglesPdf(1000000)); return true; }},
      {"videos-8.lfw", false,
       [](const fs::path& p) {
         // One clip of 16 MiB of zeros (it packs to about 16 KB), played by 8 video objects.
         const fs::path clip = p.parent_path() / "clip-16m.avi";
         lwtest::WriteFileBytes(clip, Bytes(16u << 20, 0));
         const bool ok = WriteDocument(p, 1, 8.5f, 11.0f, [&](CPageBusiPage& page, int) {
           for (int i = 0; i < 8; ++i) {
             auto* video = new CPageVideoObj;
             video->SetVideoFullPathName(lw::Utf8ToWide(clip.string()));
             video->SetVideoObjectSize({64, 48});
             page.AddShapeObject(video);
           }
         });
         fs::remove(clip);
         return ok;
       }},
      {"shapes-1m.lfw", false, [](const fs::path& p) { return WriteMadePage(p, 1000000, 0); }},
      {"shapes-100k.lfw", false, [](const fs::path& p) { return WriteMadePage(p, 100000, 0); }},
      {"inflates-1g.lfw", false, [](const fs::path& p) { return WriteMadePage(p, 1, size_t{1} << 30); }},
      {"pictures-3-on-one.lfw", true,
       [](const fs::path& p) {
         const Bytes png = BlankPng(16384);
         const Bytes packed = Deflate(png.size(), [&](uint8_t* out, size_t n, uint64_t from) {
           std::memcpy(out, png.data() + from, n);
         });
         return WritePictureEntries(p, {packed}, {static_cast<uint32_t>(png.size())}, {0, 0, 0});
       }},
      {"raw-picture-1g-x3.lfw", true,
       [](const fs::path& p) {
         const Bytes packed = Deflate(uint64_t{1} << 30, [](uint8_t* out, size_t n, uint64_t) { std::memset(out, 0, n); });
         return WritePictureEntries(p, {packed, packed, packed}, {1u << 30, 1u << 30, 1u << 30}, {0, 1, 2});
       }},
      {"shapes-100k-on-32-pages.lfw", true, [](const fs::path& p) { return WriteSharedPages(p, 100000, 32); }},
      {"pages-32-of-64m.lfw", true, [](const fs::path& p) { return WriteAppendedPages(p, 32, 64u << 20); }},
      {"count-one-short.lfw", true, [](const fs::path& p) { return WriteMadePage(p, 3, 0, 2, 8.5f, 11.0f, false, 1); }},
      {"cut-short.pdf", true, [](const fs::path& p) { lwtest::WriteFileBytes(p, CutShortPdf()); return true; }},
      {"jpeg-header-16384.pdf", true,
       [](const fs::path& p) {
         return WritePdf(p, {kSquares, kSquares + "q 100 0 0 50 100 100 cm /Im1 Do Q"},
                         "<< /XObject << /Im1 OBJ 0 R >> >>", [](lwtest::PdfBuilder& b) {
                           return std::to_string(b.AddStream("/Type /XObject /Subtype /Image /Width 16 /Height 8 "
                                                             "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                                             "/Filter /DCTDecode",
                                                             JpegClaiming16384()));
                         });
       }},
      {"image-8000-on-32-pages.pdf", false, [](const fs::path& p) { lwtest::WriteFileBytes(p, LargeImagePdf()); return true; }},
  };
  return files;
}

// ---------------------------------------------------------------------------------------------
// The program

class CScriptedApp : public CLeafwrightApp {
 public:
  fs::path dir;
  std::string only;  // --open: the one file
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  int step = 0;
  bool reported = false;

  CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
  CLeafwrightDoc* Doc() { return Frame() ? dynamic_cast<CLeafwrightDoc*>(Frame()->GetActiveDocument()) : nullptr; }

  // Opens a file of the folder and returns what the open told.
  std::vector<std::wstring> Open(const char* name) {
    MessageBoxes().clear();
    OpenDocumentFile(lw::Utf8ToWide((dir / name).string()).c_str());
    return MessageBoxes();
  }
  std::wstring Refused(const char* name, const wchar_t* reason) {
    return L"Could not open \"" + lw::Utf8ToWide((dir / name).string()) + L"\".\n" + reason;
  }
  static std::wstring LeftOut(const std::wstring& lines) {
    return L"Some content of this document could not be shown and was left out:\n" + lines;
  }

  BOOL OnIdle(LONG lCount) override {
    CLeafwrightApp::OnIdle(lCount);
    if (!Frame() || !Doc()) return TRUE;
    if (!only.empty()) {
      // The command line's file is opened by the program's own idle work, before this point.
      if (!GetStartFile().IsEmpty() || reported) return TRUE;
      reported = true;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("open %s: %.2f s from start, %d pages, peak %.0f MB, %zu messages\n", fs::path(only).filename().c_str(),
                  seconds, Doc()->GetPagesCount(), usage.ru_maxrss / 1024.0, MessageBoxes().size());
      for (const std::wstring& m : MessageBoxes()) std::printf("  %s\n", lw::WideToUtf8(m).c_str());
      Frame()->PostMessage(WM_CLOSE);
      return TRUE;
    }
    switch (step++) {
      case 0:
        // Impossible page sizes refuse the open, naming the page; the window stays, untitled.
        for (const char* name : {"size-zero.lfw", "size-negative.lfw", "size-1e30.lfw"}) {
          Check(Open(name) == std::vector<std::wstring>{Refused(name, L"Pages 1 and 2 could not be read.")}, name);
          Check(Doc()->GetPagesCount() == 1 && Doc()->GetPathName().IsEmpty(), std::string(name) + ": a blank untitled page");
        }
        break;
      case 1:
        Check(Open("mask.pdf") == std::vector<std::wstring>{LeftOut(L"Page 2: an image of 60,000 x 60,000 pixels was left out")},
              "mask.pdf: the image left out is told once");
        Check(Doc()->GetPagesCount() == 2, "mask.pdf: both pages open");
        break;
      case 2:
        Check(Open("deep-resources.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 2: part of the page cannot be read and was left out")},
              "deep-resources.pdf: the part left out is told");
        Check(Doc()->GetPagesCount() == 2, "deep-resources.pdf: both pages open");
        Check(Open("deep-page.pdf") == std::vector<std::wstring>{Refused("deep-page.pdf", L"Page 1 could not be read.")},
              "deep-page.pdf: a page whose dictionary cannot be read refuses the open");
        break;
      case 3:
        Check(Open("rectangles-1m.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 1: the page holds more than a page can show and was simplified")},
              "rectangles-1m.pdf: the simplified page is told");
        Check(Doc()->GetPagesCount() == 1 && Doc()->GetDrawingPage(0)->GetRenderObjectList().GetCount() > 0,
              "rectangles-1m.pdf: the page keeps what fits");
        break;
      case 4:
        // Pages larger than a document file holds are scaled into it and told; saved, they open again.
        for (const auto& [name, percent] : {std::pair{"page-250in.pdf", L"80"}, std::pair{"userunit.pdf", L"72"}}) {
          Check(Open(name) == std::vector<std::wstring>{LeftOut(std::wstring(L"Page 1: the page is larger than 200 inches and was scaled to ") +
                                                                percent + L" %")},
                std::string(name) + ": the scaled page is told");
          const fs::path saved = dir / (std::string(name) + ".lfw");
          Check(Doc()->OnSaveDocument(lw::Utf8ToWide(saved.string()).c_str()) != FALSE, std::string(name) + ": saved");
          Check(Open(saved.filename().string().c_str()).empty() && Doc()->GetPagesCount() == 1 &&
                    Doc()->GetDrawingPage(0)->GetLogWidth() == 14400.0f,
                std::string(name) + ": the saved document opens with its page of 200 inches");
        }
        break;
      case 5: {
        const std::wstring simplified = LeftOut(L"Page 1: the page holds more than a page can show and was simplified");
        Check(Open("tiling-tiny-step.pdf") == std::vector<std::wstring>{simplified},
              "tiling-tiny-step.pdf: the pattern of too many tiles is left out and told");
        Check(Open("inline-30000.pdf") == std::vector<std::wstring>{simplified},
              "inline-30000.pdf: the page is cut before the image and told");
        Check(Open("jpx-damaged.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 2: a picture that cannot be read was left out")},
              "jpx-damaged.pdf: the damaged image alone is left out and told");
        Check(Doc()->GetPagesCount() == 3, "jpx-damaged.pdf: all three pages open");
        Check(Open("pages-claimed.pdf").empty() && Doc()->GetPagesCount() == 3,
              "pages-claimed.pdf: the three pages there open");
        Check(Open("sampled-function.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 1: part of the page cannot be read and was left out")},
              "sampled-function.pdf: the shading MuPDF cannot evaluate is told");
        Check(Open("text-1e30.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 1: part of the page cannot be read and was left out")},
              "text-1e30.pdf: text larger than any page is left out and told");
        Check(Open("q-1m.pdf") == std::vector<std::wstring>{simplified}, "q-1m.pdf: the page is cut before the states");
        Check(Open("form-packed-twice.pdf") == std::vector<std::wstring>{simplified},
              "form-packed-twice.pdf: the form is cut where it passes what a page may unpack, and told");
        Check(Open("cut-short.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 2: part of the page cannot be read and was left out\n"
                                                    L"Page 3: part of the page cannot be read and was left out")},
              "cut-short.pdf: the pages a file cut short lost are told");
        Check(Doc()->GetPagesCount() == 3, "cut-short.pdf: all three pages open");
        Check(Open("jpeg-header-16384.pdf") ==
                  std::vector<std::wstring>{LeftOut(L"Page 2: an image of 16,384 x 16,384 pixels was left out")},
              "jpeg-header-16384.pdf: a JPEG whose own header is past the budget is told by that size");
        break;
      }
      case 6: {
        // Budgets of a document file: each stored block read once and counted once.
        Check(Open("pictures-3-on-one.lfw") ==
                  std::vector<std::wstring>{LeftOut(L"Page 1: an image of 16,384 x 16,384 pixels was left out")},
              "pictures-3-on-one.lfw: the picture past the budget is told once for its three entries");
        Check(Doc()->GetPagesCount() == 1 && Doc()->GetDrawingPage(0)->GetRenderObjectList().GetCount() == 4,
              "pictures-3-on-one.lfw: the page keeps its shapes");
        Check(Open("raw-picture-1g-x3.lfw") ==
                  std::vector<std::wstring>{LeftOut(L"Page 1: a picture that cannot be read was left out")},
              "raw-picture-1g-x3.lfw: pictures declaring 1 GiB are refused unread and told");
        const auto pages = [](int from, int to) {
          std::wstring list = L"Pages ";
          for (int i = from; i < to; ++i) list += std::to_wstring(i) + (i + 1 < to ? L", " : L" ");
          return list + L"and " + std::to_wstring(to) + L" could not be read.";
        };
        Check(Open("shapes-100k-on-32-pages.lfw") ==
                  std::vector<std::wstring>{Refused("shapes-100k-on-32-pages.lfw", pages(2, 32).c_str())},
              "shapes-100k-on-32-pages.lfw: the block is read for its own page only, the others are told");
        Check(Open("pages-32-of-64m.lfw") ==
                  std::vector<std::wstring>{Refused("pages-32-of-64m.lfw", pages(9, 32).c_str())},
              "pages-32-of-64m.lfw: the pages past the document's budget are told");
        Check(Doc()->GetPagesCount() == 1 && Doc()->GetPathName().IsEmpty(),
              "pages-32-of-64m.lfw: a blank untitled page");
        Check(Open("count-one-short.lfw") ==
                  std::vector<std::wstring>{LeftOut(L"Page 1: part of the page cannot be read and was left out\n"
                                                    L"Page 2: part of the page cannot be read and was left out")},
              "count-one-short.lfw: the objects behind the count are told");
        Check(Doc()->GetPagesCount() == 2 && Doc()->GetDrawingPage(0)->GetRenderObjectList().GetCount() == 2,
              "count-one-short.lfw: the pages keep the objects counted");
        Frame()->PostMessage(WM_CLOSE);
        break;
      }
      default:
        break;
    }
    return TRUE;
  }
  int ExitInstance() override {
    CLeafwrightApp::ExitInstance();
    if (only.empty()) Check(step >= 7, "every step ran");
    return programharness::Failures() == 0 ? 0 : 3;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    fs::create_directories(argv[2]);
    int failed = 0;
    for (const Crafted& c : CraftedFiles()) {
      const bool ok = c.write(fs::path(argv[2]) / c.name);
      std::printf("%s %s\n", ok ? "wrote" : "FAILED", c.name);
      failed += ok ? 0 : 1;
    }
    return failed == 0 ? 0 : 1;
  }
  programharness::Environment env;
  CScriptedApp app;
  if (argc == 3 && std::strcmp(argv[1], "--open") == 0) {
    app.only = fs::absolute(argv[2]).string();
    return programharness::RunProgram(argv[0], {app.only});
  }
  const fs::path& files = env.files();
  for (const Crafted& c : CraftedFiles())
    if (c.cheap && !c.write(files / c.name)) return 1;
  app.dir = fs::canonical(files);
  return programharness::RunProgram(argv[0]);
}
