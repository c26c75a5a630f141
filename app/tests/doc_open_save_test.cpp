// The document's New, Open and Save as the File menu drives them: the first pages of a file read
// at once and the rest on demand, a file that cannot be read never replaced by a blank document, a
// PDF never overwritten with document bytes, and pages still to be read kept through saves onto
// the file they are read from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DocTestKit.h"
#include "LeafwrightDoc.h"
#include "LfwTestKit.h"
#include "PdfFixtures.h"
#include "ReplaceKill.h"

using namespace lfwtest;

namespace {

std::vector<std::wstring> g_messages;
std::vector<std::wstring> g_prompts;
std::wstring g_promptAnswer;  // empty: cancel

// A status bar that records what the progress shows.
struct RecordingStatusBar : CQorProgressStatusBar {
  std::vector<std::wstring> shown;
  std::vector<int> positions;
  int hidden = 0;
  void ShowProgress(const CString* message) override { shown.emplace_back(message ? message->GetString() : L""); }
  void HideProgress() override { ++hidden; }
  bool SetProgressPanePos(int paneId, int position) override {
    if (paneId == CLocalIOProgress::kProgressPaneId) positions.push_back(position);
    return true;
  }
  void UpdateWindow() override {}
};

// Page i (0-based) of the generated PDFs is 300 + i points wide and holds i % 4 + 1 filled
// rectangles, so each page can be told from the others after any reordering.
float PageWidth(int i) { return 300.0f + static_cast<float>(i); }
int PageShapes(int i) { return i % 4 + 1; }

Bytes MakeNumberedPdf(int pages) {
  lwtest::PdfBuilder pdf;
  std::vector<std::string> contents, boxes;
  for (int i = 0; i < pages; ++i) {
    std::string content = "0 0 1 rg\n";
    for (int r = 0; r < PageShapes(i); ++r)
      content += std::to_string(20 + 60 * r) + " 40 40 30 re f\n";
    contents.push_back(content);
    boxes.push_back("[0 0 " + std::to_string(static_cast<int>(PageWidth(i))) + " 400]");
  }
  return pdf.FinishPages(contents, "<< >>", boxes);
}

struct DocFileFixture : ::testing::Test {
  void SetUp() override {
    TestHome();
    g_messages.clear();
    g_prompts.clear();
    g_promptAnswer.clear();
    savedHooks = CDocument::Hooks();
    CDocument::Hooks().pfnMessageBox = [](const wchar_t* text, UINT) {
      g_messages.emplace_back(text);
      return IDOK;
    };
    CDocument::Hooks().pfnPromptSaveName = [](CDocument*, CString& name, BOOL) -> BOOL {
      g_prompts.emplace_back(name.GetString());
      if (g_promptAnswer.empty()) return FALSE;
      name = g_promptAnswer.c_str();
      return TRUE;
    };
    CDocument::Hooks().pfnAddToRecentFileList = nullptr;
    savedShell = CLeafwrightDoc::ShellHooks();
    CLeafwrightDoc::ShellHooks() = {};
    CLeafwrightDoc::ShellHooks().pStatusBar = &bar;
    doc = std::make_unique<CLeafwrightDoc>();
    doc->m_bAutoDelete = FALSE;
  }
  void TearDown() override {
    doc.reset();
    CDocument::Hooks() = savedHooks;
    CLeafwrightDoc::ShellHooks() = savedShell;
  }

  fs::path WriteFile(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir / name;
    lwtest::WriteFileBytes(p, bytes);
    return p;
  }
  // Opens as the single-document template does: the open, then the name.
  void Open(const fs::path& p) {
    ASSERT_TRUE(doc->OnOpenDocument(W(p).c_str()));
    doc->SetPathName(W(p).c_str(), FALSE);
  }
  CDrawingPage* Page(int i) { return doc->GetDrawingPage(i); }
  int LazyCount() {
    int n = 0;
    for (int i = 0; i < doc->GetPagesCount(); ++i) n += Page(i)->IsPageContentLoaded() ? 0 : 1;
    return n;
  }
  // Every page read, then checked against the generated page it must be.
  void ExpectPages(const std::vector<int>& order, const char* when) {
    ASSERT_EQ(doc->GetPagesCount(), static_cast<int>(order.size())) << when;
    for (int i = 0; i < doc->GetPagesCount(); ++i) {
      ASSERT_TRUE(Page(i)->LoadPageContent(doc.get())) << when << ", page " << i;
      EXPECT_FLOAT_EQ(Page(i)->GetLogWidth(), PageWidth(order[i])) << when << ", page " << i;
      EXPECT_EQ(Page(i)->GetRenderObjectList().GetCount(), PageShapes(order[i])) << when << ", page " << i;
    }
  }

  lwtest::TempDir dir;
  RecordingStatusBar bar;
  std::unique_ptr<CLeafwrightDoc> doc;
  CDocumentHooks savedHooks;
  CLeafwrightDoc::CShellHooks savedShell;
};

std::vector<int> Identity(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// ---------------------------------------------------------------------------------------------
// Open

TEST_F(DocFileFixture, PdfOpensWithTheFirst32PagesReadAndTheRestBoundByIndex) {
  struct Case {
    int pages;
    const char* name;
    int lazy;
  } cases[] = {{40, "forty.pdf", 8}, {32, "THIRTYTWO.PDF", 0}, {3, "three.Pdf", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar = {};
    Open(WriteFile(c.name, MakeNumberedPdf(c.pages)));
    ASSERT_EQ(doc->GetPagesCount(), c.pages);
    EXPECT_EQ(LazyCount(), c.lazy);
    for (int i = 0; i < c.pages; ++i) {
      const CDrawingPage* page = Page(i);
      EXPECT_EQ(page->GetPageLogUnit(), Vectorloom::UNIT_POINT) << i;
      if (i < CLeafwrightDoc::kLoadedAtOpen) {
        EXPECT_TRUE(page->IsPageContentLoaded()) << i;
        EXPECT_EQ(page->GetPageContentSource(), nullptr) << i;
        EXPECT_FLOAT_EQ(page->GetLogWidth(), PageWidth(i)) << i;
      } else {
        EXPECT_FALSE(page->IsPageContentLoaded()) << i;
        EXPECT_NE(page->GetPageContentSource(), nullptr) << i;
        EXPECT_EQ(page->GetPageSourceIndex(), i);
        EXPECT_FLOAT_EQ(page->GetLogWidth(), PageWidth(31)) << "the size of the last page read";
      }
    }
    EXPECT_EQ(doc->IsAllContentLoaded(), c.lazy == 0);
    // The document is as wide as its widest page.
    EXPECT_FLOAT_EQ(doc->GetDocLogWidth(), PageWidth(std::min(c.pages, 32) - 1));
    EXPECT_EQ(doc->GetPathName(), W(dir / c.name));
    ASSERT_EQ(bar.shown.size(), 1u);
    EXPECT_EQ(bar.shown[0], L"Loading from file '" + W(fs::path(c.name)) + L"'...");
    EXPECT_EQ(bar.hidden, 1);
    ASSERT_FALSE(bar.positions.empty());
    EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));
    EXPECT_EQ(bar.positions.back(), c.lazy ? 100 : 80) << "pages read: 80%, pages bound: 20%";
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DocFileFixture, OpenOfAPathLongerThan264CharactersReadsThatFile) {
  fs::path deep = dir.path();
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  const fs::path p = deep / "long.pdf";
  lwtest::WriteFileBytes(p, MakeNumberedPdf(2));
  Open(p);
  EXPECT_EQ(doc->GetPagesCount(), 2);
  EXPECT_EQ(LazyCount(), 0);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DocFileFixture, AFileThatCannotBeReadIsReportedWithItsReasonAndLeavesOneUntitledBlankPage) {
  // A document file of three pages whose second page block does not unpack: the open is refused
  // and the message names the page.
  Bytes damagedPage;
  {
    CLeafwrightDoc three;
    for (int i = 0; i < 3; ++i) {
      auto* page = new CPageBusiPage;
      page->SetLogWidth(PageWidth(i));
      page->SetLogHeight(400);
      page->SetPageLogUnit(Vectorloom::UNIT_POINT);
      page->SetPageContentLoaded(1);
      page->AddShapeObject(MakeShape(10, 10, 50, 40, Vectorloom::RENDER_KIND_SOLID));
      three.GetRenderPagesArray().AddPage(page);
    }
    damagedPage = WriteToBytes(three);
    const uint32_t entry2 = Le32(damagedPage, kLfwSectionHeadersPos + 4) + 4 + kLfwPageEntrySize;
    damagedPage[Le32(damagedPage, entry2) + 4] ^= 0x55;
    damagedPage[Le32(damagedPage, entry2) + 5] ^= 0x55;
  }
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  struct Case {
    const char* name;
    Bytes bytes;
    const wchar_t* reason;  // the second line of the message (its start, for the PDF library's words)
  } cases[] = {
      {"empty.pdf", Bytes{}, L"The file is empty."},
      {"renamed.pdf", png, L"The file is not a PDF document."},
      {"damaged.pdf", Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 'x'}, L"The PDF document "},
      {"damaged.lfw", Bytes{'Q', 'L', 'F', 'W', '2', '0', '0', '0'}, L"The file is too short to be a document file."},
      {"page two.lfw", damagedPage, L"Page 2 could not be read."},
      {"noextension", MakeNumberedPdf(1), L"Leafwright opens PDF files (.pdf) and its own documents (.lfw, .lfd)."},
      {"picture.png", MakeNumberedPdf(1), L"Leafwright opens PDF files (.pdf) and its own documents (.lfw, .lfd)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_messages.clear();
    g_prompts.clear();
    const fs::path p = WriteFile(c.name, c.bytes);
    Open(p);
    ASSERT_EQ(g_messages.size(), 1u);
    const std::wstring first = L"Could not open \"" + W(p) + L"\".\n";
    EXPECT_EQ(g_messages[0].rfind(first + c.reason, 0), 0u) << lw::WideToUtf8(g_messages[0]);
    ASSERT_EQ(doc->GetPagesCount(), 1);
    EXPECT_TRUE(Page(0)->IsPageContentLoaded());
    EXPECT_FLOAT_EQ(Page(0)->GetLogWidth(), 8.5f);
    EXPECT_FLOAT_EQ(Page(0)->GetLogHeight(), 11.0f);
    EXPECT_EQ(Page(0)->GetPageLogUnit(), Vectorloom::UNIT_INCH);
    EXPECT_TRUE(doc->GetPathName().IsEmpty()) << "the failed file's name is not the document's";
    // Save asks for a name (cancelled here) and the unreadable file keeps its bytes.
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(g_prompts.size(), 1u);
    EXPECT_EQ(lwtest::ReadFileBytes(p), c.bytes);
  }
}

TEST_F(DocFileFixture, AFileThatCannotBeOpenedIsReportedAndLeavesTheOpenDocumentAlone) {
  const fs::path pdf = WriteFile("kept.pdf", MakeNumberedPdf(3));
  Open(pdf);
  fs::create_directories(dir / "folder.pdf");
  // Each with the reason that fits it: a folder is not "denied", it is no document.
  const struct {
    const char* name;
    std::wstring reason;
  } cases[] = {
      {"missing.lfw", L" was not found."},
      {"missing.pdf", L" was not found."},
      {"folder.pdf", L" is a folder, not a document."},
  };
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    g_messages.clear();
    EXPECT_FALSE(doc->OnOpenDocument(W(dir / name).c_str()));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], L"Could not open \"" + W(dir / name) + L"\".\n" + W(dir / name) + reason)
        << "the framework's report";
    EXPECT_EQ(doc->GetPagesCount(), 3) << "the open document keeps its pages";
    EXPECT_EQ(doc->GetPathName(), W(pdf));
    EXPECT_FALSE(fs::exists(dir / name) && fs::is_regular_file(dir / name));
  }
}

// ---------------------------------------------------------------------------------------------
// Save

TEST_F(DocFileFixture, SaveOfADocumentReadFromAPdfAsksForADocumentNameAndLeavesThePdfAlone) {
  const Bytes pdfBytes = MakeNumberedPdf(40);
  const fs::path pdf = WriteFile("report.pdf", pdfBytes);
  Open(pdf);
  // Cancelled: nothing written.
  EXPECT_FALSE(doc->DoFileSave());
  ASSERT_EQ(g_prompts.size(), 1u);
  EXPECT_EQ(g_prompts[0], W(dir / "report.lfw"));
  EXPECT_EQ(lwtest::ReadFileBytes(pdf), pdfBytes);
  EXPECT_FALSE(fs::exists(dir / "report.lfw"));

  // Answered: the document file is written, the PDF untouched, and the pages still to be read
  // now come from the new file at their positions.
  g_promptAnswer = W(dir / "report.lfw");
  bar = {};
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_EQ(lwtest::ReadFileBytes(pdf), pdfBytes);
  EXPECT_EQ(doc->GetPathName(), W(dir / "report.lfw"));
  EXPECT_EQ(bar.shown, std::vector<std::wstring>{L"Saving to file \"report.lfw\""});
  EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));
  EXPECT_EQ(bar.hidden, 1);
  ASSERT_EQ(LazyCount(), 8);
  for (int i = 32; i < 40; ++i) {
    EXPECT_NE(dynamic_cast<CCacheLfwPageContent*>(Page(i)->GetPageContentSource()), nullptr) << i;
    EXPECT_EQ(Page(i)->GetPageSourceIndex(), i);
  }
  // The second Save writes the document file without asking.
  g_prompts.clear();
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_TRUE(g_prompts.empty());

  const Bytes saved = lwtest::ReadFileBytes(dir / "report.lfw");
  ASSERT_GE(saved.size(), 60u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 12), "QLFW20002010");
  // The four sections follow the headers one after another and end with the file; the page
  // index counts the 40 pages and the empty clip index is one word 0.
  const char* tags[] = {"Page", "Dibs", "Font", "avst"};
  uint64_t expected = 60;
  for (int s = 0; s < 4; ++s) {
    const size_t at = 12 + 12 * s;
    EXPECT_EQ(std::string(saved.begin() + at, saved.begin() + at + 4), tags[s]);
    EXPECT_EQ(Le32(saved, at + 4), expected) << tags[s];
    expected += Le32(saved, at + 8);
  }
  EXPECT_EQ(expected, saved.size());
  EXPECT_EQ(Le32(saved, 60), 40u);
  EXPECT_EQ(Le32(saved, 56), 4u) << "clip section length";
  EXPECT_EQ(Le32(saved, Le32(saved, 52)), 0u) << "no clips";

  // Reopened, it gives the same pages.
  auto again = std::make_unique<CLeafwrightDoc>();
  again->m_bAutoDelete = FALSE;
  doc.swap(again);
  Open(dir / "report.lfw");
  EXPECT_EQ(LazyCount(), 8);
  ExpectPages(Identity(40), "reopened");
}

TEST_F(DocFileFixture, SaveOntoItsOwnFileWithPagesStillToBeReadAndReorderedLosesNothing) {
  // Through its own name and through a link to it: the link stays a link.
  for (const bool viaLink : {false, true}) {
    SCOPED_TRACE(viaLink ? "through a link" : "by its name");
    g_promptAnswer = W(dir / "book.lfw");
    Open(WriteFile("book.pdf", MakeNumberedPdf(40)));
    ASSERT_TRUE(doc->DoFileSave());
    fs::path path = dir / "book.lfw";
    if (viaLink) {
      fs::remove(dir / "link.lfw");
      fs::create_symlink(dir / "book.lfw", dir / "link.lfw");
      path = dir / "link.lfw";
    }
    doc = std::make_unique<CLeafwrightDoc>();
    doc->m_bAutoDelete = FALSE;
    Open(path);
    ASSERT_EQ(LazyCount(), 8);
    // Unread pages move forward, read ones move back.
    std::vector<int> order = Identity(40);
    auto& pages = doc->GetRenderPagesArray();
    const std::pair<int, int> swaps[] = {{0, 39}, {5, 33}, {20, 36}, {38, 37}};
    for (auto [a, b] : swaps) {
      ASSERT_TRUE(pages.SwapPages(a, b));
      std::swap(order[a], order[b]);
    }
    ASSERT_TRUE(doc->DoFileSave());
    EXPECT_EQ(fs::is_symlink(path), viaLink);
    ExpectPages(order, "after the save, from the rebound file");
    doc = std::make_unique<CLeafwrightDoc>();
    doc->m_bAutoDelete = FALSE;
    Open(path);
    ExpectPages(order, "reopened");
    doc = std::make_unique<CLeafwrightDoc>();
    doc->m_bAutoDelete = FALSE;
  }
}

TEST_F(DocFileFixture, ASaveStoppedHalfwayLeavesThePreviousFileWhole) {
  g_promptAnswer = W(dir / "keep.lfw");
  Open(WriteFile("keep.pdf", MakeNumberedPdf(40)));
  ASSERT_TRUE(doc->DoFileSave());
  const Bytes before = lwtest::ReadFileBytes(dir / "keep.lfw");
  for (lw::ReplaceStep step : {lw::ReplaceStep::kCreated, lw::ReplaceStep::kWritten, lw::ReplaceStep::kSynced}) {
    EXPECT_TRUE(lwtest::SaveKilledAt(step, [&] {
      doc->GetRenderPagesArray().SwapPages(0, 1);
      doc->SetModifiedFlag();
      doc->DoFileSave();
    }));
    EXPECT_EQ(lwtest::ReadFileBytes(dir / "keep.lfw"), before) << static_cast<int>(step);
  }
}

// A save killed before its rename leaves its hidden file beside the document; once that is a
// minute old the next open of the document removes it, and so does the next save. A leftover of
// another file stays through the open (its own next save removes it).
TEST_F(DocFileFixture, LeftoversOfKilledSavesGoAtTheNextOpenAndTheNextSave) {
  g_promptAnswer = W(dir / "kept.lfw");
  Open(WriteFile("kept.pdf", MakeNumberedPdf(3)));
  ASSERT_TRUE(doc->DoFileSave());
  const auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".lwsave-") != std::string::npos) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto age = [&](const std::vector<std::string>& names) {
    const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const std::string& n : names) ASSERT_EQ(utimensat(AT_FDCWD, (dir / n).c_str(), times, 0), 0);
  };
  const auto killSave = [&] {
    ASSERT_TRUE(lwtest::SaveKilledAt(lw::ReplaceStep::kSynced, [&] {
      doc->SetModifiedFlag();
      doc->DoFileSave();
    }));
    ASSERT_EQ(leftovers().size(), 1u) << "the killed save's file";
  };

  killSave();
  const std::vector<std::string> killed = leftovers();
  lwtest::WriteFileBytes(dir / ".other.lfw.lwsave-abcdefgh", Bytes{1, 2, 3});
  age({".other.lfw.lwsave-abcdefgh"});
  Open(dir / "kept.lfw");
  EXPECT_EQ(leftovers().size(), 2u) << "a minute has not passed: it may be a save running now";
  std::vector<std::string> mine;
  for (const std::string& n : killed)
    if (n.rfind(".kept.lfw.", 0) == 0) mine.push_back(n);
  ASSERT_EQ(mine.size(), 1u);
  age(mine);
  Open(dir / "kept.lfw");
  EXPECT_EQ(leftovers(), std::vector<std::string>{".other.lfw.lwsave-abcdefgh"}) << "the open removes its own";
  EXPECT_EQ(doc->GetPagesCount(), 3);

  killSave();
  age(leftovers());
  doc->SetModifiedFlag();
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_TRUE(leftovers().empty()) << "the save removes every leftover of the folder";
  Open(dir / "kept.lfw");
  ExpectPages(Identity(3), "after the leftovers went");
}

TEST_F(DocFileFixture, AFailedSaveKeepsTheNameThePagesAndWhatWasOnDisk) {
  Open(WriteFile("kept.pdf", MakeNumberedPdf(40)));
  std::vector<IPageContentSource*> before;
  for (int i = 0; i < 40; ++i) before.push_back(Page(i)->GetPageContentSource());
  // A folder that does not exist, and a folder where a file of that name is a folder.
  fs::create_directories(dir / "taken.lfw");
  for (const fs::path& target : {dir / "no" / "such" / "folder.lfw", dir / "taken.lfw"}) {
    SCOPED_TRACE(target.string());
    g_messages.clear();
    g_promptAnswer = W(target);
    EXPECT_FALSE(doc->DoFileSave());
    EXPECT_EQ(g_messages.size(), 1u) << "the failure is reported";
    EXPECT_EQ(doc->GetPathName(), W(dir / "kept.pdf"));
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Page(i)->GetPageContentSource(), before[i]) << i;
  }
  EXPECT_TRUE(fs::is_directory(dir / "taken.lfw")) << "what was there stays";
  EXPECT_FALSE(fs::exists(dir / "no"));
  ExpectPages(Identity(40), "after the failed saves");
}

TEST_F(DocFileFixture, SaveAsProposesTheDocumentExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* title;
    const wchar_t* proposed;
  } cases[] = {
      {L"/data/a.pdf", L"", L"/data/a.lfw"},
      {L"/data/a.LFW", L"", L"/data/a.LFW"},
      {L"/data/a", L"", L"/data/a.lfw"},
      {L"/data.old/a", L"", L"/data.old/a.lfw"},
      {L"", L"Untitled", L"Untitled.lfw"},
  };
  for (const Case& c : cases) {
    doc->m_strPathName = c.path;
    doc->m_strTitle = c.title;
    EXPECT_EQ(doc->ProposeSaveName(), c.proposed) << lw::WideToUtf8(c.path);
  }
}

// Pages a PDF gives outside what a document file holds (1 point to 200 inches a side) are scaled
// into it and the user is told; the largest and smallest pages then save and open again.
TEST_F(DocFileFixture, PdfPagesOutsideTheDocumentRangeAreScaledIntoItAndSurviveASave) {
  struct Case {
    const char* box;  // the media box, with any page entry after it
    float width, height;  // the page read, in points
    const wchar_t* told;  // the line about the page, empty for none
  } cases[] = {
      {"[0 0 18000 14400]", 14400, 11520, L"the page is larger than 200 inches and was scaled to 80 %"},
      {"[0 0 200 100] /UserUnit 100", 14400, 7200, L"the page is larger than 200 inches and was scaled to 72 %"},
      {"[0 0 14400 14400]", 14400, 14400, L""},
      {"[0 0 1 1]", 1, 1, L""},
      {"[0 0 2 1] /UserUnit 0.25", 2, 1, L"the page is smaller than 1 point and was scaled to 400 %"},
      {"[0 0 57600 2] /UserUnit 0.5", 14400, 1, L"the page is larger than 200 inches and was scaled to 50 %"},
      {"[0 0 1 1] /UserUnit 0.01", 1, 1, L"the page is smaller than 1 point and was scaled to 10,000 %"},
  };
  std::vector<std::string> contents, boxes;
  std::wstring told;
  int number = 0;
  for (const Case& c : cases) {
    ++number;
    // A filled rectangle over the whole media box shows where the content went.
    std::string box = c.box;
    const std::string corners = box.substr(1, box.find(']') - 1);
    std::istringstream in(corners);
    double x0, y0, x1, y1;
    in >> x0 >> y0 >> x1 >> y1;
    std::ostringstream content;
    content << "0 0 1 rg " << x0 << " " << y0 << " " << x1 - x0 << " " << y1 - y0 << " re f";
    contents.push_back(content.str());
    boxes.push_back(box);
    if (*c.told) told += L"\nPage " + std::to_wstring(number) + L": " + c.told;
  }
  lwtest::PdfBuilder pdf;
  Open(WriteFile("sizes.pdf", pdf.FinishPages(contents, "<< >>", boxes)));
  ASSERT_EQ(doc->GetPagesCount(), static_cast<int>(std::size(cases)));
  doc->ReportDroppedItems();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], L"Some content of this document could not be shown and was left out:" + told);

  const auto check = [&](const char* when) {
    for (int i = 0; i < doc->GetPagesCount(); ++i) {
      SCOPED_TRACE(std::string(when) + ", " + cases[i].box);
      CDrawingPage* page = Page(i);
      ASSERT_TRUE(page->LoadPageContent(doc.get()));
      ASSERT_EQ(page->GetPageLogUnit(), Vectorloom::UNIT_POINT);
      EXPECT_NEAR(page->GetLogWidth(), cases[i].width, cases[i].width * 1e-4);
      EXPECT_NEAR(page->GetLogHeight(), cases[i].height, cases[i].height * 1e-4);
      ASSERT_EQ(page->GetRenderObjectList().GetCount(), 1);
      auto* shape = dynamic_cast<Vectorloom::CBaseShapeObj*>(page->GetRenderObjectList().GetAt(0));
      ASSERT_NE(shape, nullptr);
      // The rectangle still fills the page (a page widened to 1 point keeps it at its bottom).
      const auto r = shape->GetPathBoundRect(&shape->GetTransMatrix());
      const float w = page->GetLogWidth() * 1.33f, h = page->GetLogHeight() * 1.33f;
      EXPECT_NEAR(r.left, 0, w * 1e-3);
      EXPECT_NEAR(r.right, w, w * 1e-3);
      EXPECT_NEAR(r.bottom, h, h * 1e-3);
      if (cases[i].height > 1) EXPECT_NEAR(r.top, 0, h * 1e-3);
    }
  };
  check("imported");
  g_promptAnswer = W(dir / "sizes.lfw");
  ASSERT_TRUE(doc->DoFileSave());
  doc = std::make_unique<CLeafwrightDoc>();
  doc->m_bAutoDelete = FALSE;
  g_messages.clear();
  Open(dir / "sizes.lfw");
  EXPECT_TRUE(g_messages.empty()) << lw::WideToUtf8(g_messages.empty() ? L"" : g_messages[0]);
  check("reopened");
}

// What the reader refuses is never written: a page outside the range or over the object count
// fails the save, which names it, and the file on disk stays as it was.
TEST_F(DocFileFixture, ASaveRefusesAPageTheReaderWouldRefuse) {
  g_promptAnswer = W(dir / "bounds.lfw");
  Open(WriteFile("bounds.pdf", MakeNumberedPdf(2)));
  ASSERT_TRUE(doc->DoFileSave());
  const Bytes before = lwtest::ReadFileBytes(dir / "bounds.lfw");
  struct Case {
    float width, height;
    int unit;
    int objects;
    const wchar_t* why;
  } cases[] = {
      {14402, 300, Vectorloom::UNIT_POINT, 0, L"its size is outside 1 point to 200 inches."},
      {201, 11, Vectorloom::UNIT_INCH, 0, L"its size is outside 1 point to 200 inches."},
      {300, 0.9f, Vectorloom::UNIT_POINT, 0, L"its size is outside 1 point to 200 inches."},
      {500, 500, Vectorloom::UNIT_POINT, 100001, L"it holds more than 100,000 objects."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lw::WideToUtf8(c.why));
    Open(dir / "bounds.lfw");
    CDrawingPage* page = Page(1);
    ASSERT_TRUE(page->LoadPageContent(doc.get()));
    page->SetLogWidth(c.width);
    page->SetLogHeight(c.height);
    page->SetPageLogUnit(c.unit);
    // Inside one group, so that the count takes in groups' children.
    if (c.objects) {
      doctest::Ref<CPageGroupObj> group(doctest::MakeGroup(L"all"));
      for (int k = 0; k < c.objects; ++k) {
        doctest::Ref<CPageShapeObj> shape(doctest::MakeShape(1, 1, 2, 2, L"s"));
        group->AddChild(shape.get());
      }
      page->AddShapeObject(group.get());
    }
    doc->SetModifiedFlag();
    g_messages.clear();
    EXPECT_FALSE(doc->DoFileSave());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find(std::wstring(L"Page 2 cannot be saved: ") + c.why), std::wstring::npos)
        << lw::WideToUtf8(g_messages[0]);
    EXPECT_EQ(lwtest::ReadFileBytes(dir / "bounds.lfw"), before);
    doc->SetModifiedFlag(FALSE);
  }
}

// ---------------------------------------------------------------------------------------------
// New

TEST_F(DocFileFixture, NewIsOneBlankLetterPageAtStartAndAsksLater) {
  static bool startup = true;
  static bool answer = false;
  static int asked = 0;
  CLeafwrightDoc::ShellHooks().pfnIsStartupNew = [] { return startup; };
  CLeafwrightDoc::ShellHooks().pfnPromptNewPages = [](float& w, float& h, int& unit, int& count) {
    ++asked;
    w = 210, h = 297, unit = Vectorloom::UNIT_MILLIMETER, count = 3;
    return answer;
  };
  ASSERT_TRUE(doc->OnNewDocument());
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(doc->GetPagesCount(), 1);
  EXPECT_FLOAT_EQ(Page(0)->GetLogWidth(), 8.5f);
  EXPECT_FLOAT_EQ(Page(0)->GetLogHeight(), 11.0f);
  EXPECT_EQ(Page(0)->GetPageLogUnit(), Vectorloom::UNIT_INCH);
  EXPECT_TRUE(Page(0)->IsPageContentLoaded());

  startup = false;
  EXPECT_FALSE(doc->OnNewDocument()) << "cancelled";
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(doc->GetPagesCount(), 1) << "a cancelled New leaves the document";
  answer = true;
  ASSERT_TRUE(doc->OnNewDocument());
  ASSERT_EQ(doc->GetPagesCount(), 3);
  EXPECT_FLOAT_EQ(Page(2)->GetLogWidth(), 210.0f);
  EXPECT_EQ(Page(2)->GetPageLogUnit(), Vectorloom::UNIT_MILLIMETER);
}

}  // namespace

// What the readers left out while a file opened is told once, in one message, after the open;
// a later open starts a new list.
TEST_F(DocFileFixture, WhatAnOpenLeftOutIsToldOnceAfterIt) {
  lwtest::PdfBuilder b;
  const int mask = b.AddStream("/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
                               std::vector<uint8_t>(4, 0));
  const int img = b.AddStream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /SMask " + std::to_string(mask) + " 0 R",
                              std::vector<uint8_t>{1, 2, 3});
  const auto pdf = b.FinishPages({"0 0 1 rg 5 5 20 20 re f", "q 9 0 0 9 50 50 cm /Im1 Do Q"},
                                 "<< /XObject << /Im1 " + std::to_string(img) + " 0 R >> >>");
  Open(WriteFile("masked.pdf", pdf));
  ASSERT_EQ(doc->GetPagesCount(), 2);
  doc->ReportDroppedItems();
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], L"Some content of this document could not be shown and was left out:\n"
                           L"Page 2: an image of 60,000 x 60,000 pixels was left out");
  doc->ReportDroppedItems();
  EXPECT_EQ(g_messages.size(), 1u) << "told once";
  Open(WriteFile("plain.pdf", MakeNumberedPdf(2)));
  doc->ReportDroppedItems();
  EXPECT_EQ(g_messages.size(), 1u);
}
