// The file a file printer proposes and the check that keeps a printout off its document's file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <OutputFileName.h>
#include <TestSupport.h>
#include <lwstr.h>

namespace fs = std::filesystem;

namespace {

// Names in the document's folder, numbered from 2 past the ones taken; never the source itself.
TEST(PrintFileName, ProposesThePrintedNameInTheDocumentsFolderNumberedWhenTaken) {
  struct Case {
    const wchar_t* source;
    const wchar_t* title;
    bool postScript;
    std::set<std::wstring> taken;
    const wchar_t* want;
  } cases[] = {
      {L"/docs/report.pdf", L"report.pdf", false, {}, L"/docs/report (printed).pdf"},
      {L"/docs/report.pdf", L"report.pdf", true, {}, L"/docs/report (printed).ps"},
      {L"/docs/report.pdf", L"report.pdf", false, {L"/docs/report (printed).pdf"}, L"/docs/report (printed 2).pdf"},
      {L"/docs/report.pdf",
       L"report.pdf",
       false,
       {L"/docs/report (printed).pdf", L"/docs/report (printed 2).pdf", L"/docs/report (printed 3).pdf"},
       L"/docs/report (printed 4).pdf"},
      // A gap is filled: the first free number wins.
      {L"/docs/report.pdf", L"report.pdf", false, {L"/docs/report (printed).pdf", L"/docs/report (printed 3).pdf"},
       L"/docs/report (printed 2).pdf"},
      // The PostScript name is free although the PDF one is taken.
      {L"/docs/report.pdf", L"report.pdf", true, {L"/docs/report (printed).pdf"}, L"/docs/report (printed).ps"},
      // A document saved as a project file, a title with dots, one without an extension.
      {L"/docs/brochure.lfw", L"brochure.lfw", false, {}, L"/docs/brochure (printed).pdf"},
      {L"/a.b/v1.2 notes.pdf", L"v1.2 notes.pdf", false, {}, L"/a.b/v1.2 notes (printed).pdf"},
      {L"/docs/README", L"README", false, {}, L"/docs/README (printed).pdf"},
      // A document named like a printout is not proposed as its own printout.
      {L"/docs/report (printed).pdf", L"report (printed).pdf", false, {}, L"/docs/report (printed) (printed).pdf"},
      // Never saved: no folder, the title or "Untitled".
      {L"", L"Pages", false, {}, L"Pages (printed).pdf"},
      {L"", L"", false, {}, L"Untitled (printed).pdf"},
      {L"", L".hidden", true, {}, L".hidden (printed).ps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lw::WideToUtf8(c.want));
    std::set<std::wstring> asked;
    const std::wstring got = ProposePrintFileName(c.source, c.title, c.postScript, [&](const std::wstring& name) {
      asked.insert(name);
      return c.taken.count(name) > 0;
    });
    EXPECT_EQ(got, c.want);
    EXPECT_NE(got, c.source);
    EXPECT_TRUE(asked.count(got)) << "the name proposed was checked";
  }
  // Everything taken: the first name again (the save dialog asks before replacing it).
  EXPECT_EQ(ProposePrintFileName(L"/d/x.pdf", L"x.pdf", false, [](const std::wstring&) { return true; }),
            L"/d/x (printed).pdf");
}

// The same file under another spelling, through a symbolic link or a hard link is the same file;
// a copy with the same bytes, a missing file or an empty path is not.
TEST(PrintFileName, SameFileIsTheSameFileNumberNotTheSamePath) {
  lwtest::TempDir dir;
  const fs::path source = dir / "report.pdf";
  std::ofstream(source) << "%PDF-1.4 the user's own";
  std::ofstream(dir / "copy.pdf") << "%PDF-1.4 the user's own";
  fs::create_directories(dir / "sub");
  fs::create_symlink(source, dir / "link.pdf");
  ASSERT_EQ(::link(source.c_str(), (dir / "hard.pdf").c_str()), 0);
  const std::wstring s = source.wstring();
  const struct {
    fs::path other;
    bool same;
  } cases[] = {{source, true},
               {dir / "sub" / ".." / "." / "report.pdf", true},
               {dir / "link.pdf", true},
               {dir / "hard.pdf", true},
               {dir / "copy.pdf", false},
               {dir / "missing.pdf", false},
               {dir / "sub", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsSameFile(s, c.other.wstring()), c.same) << c.other;
    EXPECT_EQ(IsSameFile(c.other.wstring(), s), c.same) << c.other;
  }
  EXPECT_FALSE(IsSameFile(L"", s));
  EXPECT_FALSE(IsSameFile(s, L""));
}

}  // namespace
