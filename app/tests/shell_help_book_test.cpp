// The help book the build wrote beside the program: an entry for each ribbon command with its
// caption, status-bar prompt and shortcut, its help context in the contents, and its name in the
// index; the keys page offers only keys that do something; and where the program finds its book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <lwstr.h>

#include "HelpBook.h"
#include "RibbonLayout.h"
#include "ShellIds.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBook = LW_HELP_BOOK_DIR;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Text as the pages write it (markup characters as references; the program's texts are ASCII).
std::string Html(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    if (c == L'&')
      out += "&amp;";
    else if (c == L'<')
      out += "&lt;";
    else if (c == L'>')
      out += "&gt;";
    else if (c == L'"')
      out += "&quot;";
    else
      out += static_cast<char>(c);
  }
  return out;
}

std::string ContextParam(UINT id) { return "<param name=\"ID\" value=\"" + std::to_string(HID_BASE_COMMAND + id) + "\">"; }

TEST(HelpBook, ChosenCommandsHaveTheirCaptionPromptAndShortcut) {
  const struct {
    UINT id;
    const char* caption;
    const char* prompt;
    const char* shortcut;
    const char* where;
  } cases[] = {
      {57637, "Paste", "Insert the contents of the clipboard", "Ctrl+V", "Home tab, Clipboard group"},
      {57600, "New", "Create a new document", "Ctrl+N", "the File button"},  // "&New": the mark taken out
      {ID_TOOL_ADD_TEXT, "Add Text", "Draw a text box and type into it", "none", "Edit tab, Insert group"},
      {ID_LINE_SPACING, "Line Spacing", "The gap below the line of the caret", "none", "Spacing and Shift group"},
      {32856, "125%", "Show the page at 125%", "none", "the list of Zoom In"},
      {ID_THEME_OFFICE2010_BLACK, "Office 2010 Black", "Black colour theme", "none", "the Style menu"},
      {57670, "Help", "Show the contents of this help", "F1", "the keyboard"},
      {57669, "Context Help", "Turn the pointer into a question mark", "Shift+F1", "the keyboard"},
  };
  const std::string contents = Read(kBook / "Leafwright.hhc");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    const std::string page = Read(kBook / HelpCommandPage(c.id));
    ASSERT_FALSE(page.empty());
    EXPECT_NE(page.find("<h2>" + std::string(c.caption) + "</h2>"), std::string::npos);
    EXPECT_NE(page.find(c.prompt), std::string::npos);
    EXPECT_NE(page.find("<b>Shortcut</b></td><td>" + std::string(c.shortcut) + "<"), std::string::npos);
    EXPECT_NE(page.find(c.where), std::string::npos);
    EXPECT_NE(contents.find(ContextParam(c.id)), std::string::npos) << "context help reaches the entry";
  }
  // An edit's label, and a command nothing carries out yet, which says so.
  EXPECT_NE(Read(kBook / HelpCommandPage(ID_LINE_SPACING)).find("Line:"), std::string::npos);
  EXPECT_NE(Read(kBook / HelpCommandPage(ID_PAGE_CROP)).find("shows disabled"), std::string::npos);
  EXPECT_EQ(Read(kBook / HelpCommandPage(57637)).find("shows disabled"), std::string::npos);
}

TEST(HelpBook, EveryRibbonCommandHasAnEntry) {
  const std::string contents = Read(kBook / "Leafwright.hhc");
  const std::string index = Read(kBook / "Leafwright.hhk");
  const std::string project = Read(kBook / kHelpBookProject);
  ASSERT_FALSE(contents.empty());
  EXPECT_NE(project.find("Contents file=Leafwright.hhc"), std::string::npos);
  EXPECT_NE(project.find("Index file=Leafwright.hhk"), std::string::npos);
  const std::vector<UINT> ids = RibbonCommandIds();
  EXPECT_GT(ids.size(), 100u);
  for (UINT id : ids) {
    SCOPED_TRACE(id);
    const HelpStrings s = HelpStringsOf(id);
    ASSERT_FALSE(s.caption.empty());
    EXPECT_NE(s.caption[0], L'#') << "a ribbon command without a string";
    const std::string page = Read(kBook / HelpCommandPage(id));
    EXPECT_NE(page.find("<h2>" + Html(s.caption) + "</h2>"), std::string::npos);
    if (!s.prompt.empty()) EXPECT_NE(page.find(Html(s.prompt)), std::string::npos);
    const CString keys = CommandShortcut(id);
    EXPECT_NE(page.find(keys.IsEmpty() ? std::string("none") : Html(keys.GetString())), std::string::npos);
    EXPECT_NE(contents.find(ContextParam(id)), std::string::npos);
    EXPECT_NE(index.find("value=\"" + HelpCommandPage(id) + "\""), std::string::npos);
    EXPECT_NE(project.find(HelpCommandPage(id)), std::string::npos);
  }
  // Each tab and group has a page of its own too.
  for (const RibbonTabSpec& tab : RibbonTabs()) {
    EXPECT_TRUE(fs::is_regular_file(kBook / ("tab_" + std::to_string(tab.id) + ".html")));
    for (const RibbonGroupSpec& group : tab.groups)
      EXPECT_NE(Read(kBook / ("group_" + std::to_string(group.id) + ".html")).find(Html(HelpStringsOf(group.id).caption)),
                std::string::npos);
  }
}

TEST(HelpBook, TheKeysPageOffersOnlyKeysThatDoSomething) {
  const std::string keys = Read(kBook / "keys.html");
  for (const char* key : {"Ctrl+C", "Ctrl+V", "Ctrl+P", "<td>F1</td>", "Shift+F1"})
    EXPECT_NE(keys.find(key), std::string::npos) << key;
  EXPECT_EQ(keys.find("F6"), std::string::npos) << "F6 moves to no pane here";
}

TEST(HelpBook, WritingIntoAFileFailsWithTheReason) {
  lwtest::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  std::string error;
  EXPECT_FALSE(WriteHelpBook(dir.path() / "file", error));
  EXPECT_NE(error.find("file"), std::string::npos);
  // A fresh folder gets the whole book, the project last.
  EXPECT_TRUE(WriteHelpBook(dir.path() / "book", error)) << error;
  EXPECT_EQ(Read(dir.path() / "book" / kHelpBookProject), Read(kBook / kHelpBookProject));
}

TEST(HelpBook, TheProgramFindsItsBookBesideItOrInstalled) {
  lwtest::TempDir root;
  const fs::path bin = root.path() / "bin";
  fs::create_directories(bin);
  const std::vector<fs::path> candidates = HelpBookCandidates(bin);
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], bin / "help" / "Leafwright.hhp");
  EXPECT_EQ(candidates[1], root.path() / "share" / "leafwright" / "help" / "Leafwright.hhp");
  // None there: the first place (the message names it).
  if (!fs::exists(candidates[2])) EXPECT_EQ(FindHelpBook(bin), candidates[0]);
  // An installation moved as a whole.
  fs::create_directories(candidates[1].parent_path());
  std::ofstream(candidates[1]) << "[OPTIONS]\n";
  EXPECT_EQ(FindHelpBook(bin), candidates[1]);
  // The book beside the program comes first.
  fs::create_directories(candidates[0].parent_path());
  std::ofstream(candidates[0]) << "[OPTIONS]\n";
  EXPECT_EQ(FindHelpBook(bin), candidates[0]);
}

}  // namespace
