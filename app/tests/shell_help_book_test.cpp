// The help book the build wrote beside the program: an entry for each ribbon command with its
// caption, status-bar prompt and shortcut, its help context in the contents, and its name in the
// index; the keys page offers only keys that do something; and where the program finds its book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Text as the pages write it: as words (runs of spaces as one), markup characters as references
// (the program's texts are ASCII).
std::string Html(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    if (c == L' ' && (out.empty() || out.back() == ' ')) continue;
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
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The names of a contents or index file, each list of it apart (a nested list is a list of its
// own), in order.
std::vector<std::vector<std::string>> SiteMapLists(const std::string& file) {
  std::vector<std::vector<std::string>> done, open;
  const std::string name = "<param name=\"Name\" value=\"";
  for (size_t i = 0; i < file.size();) {
    if (file.compare(i, 4, "<ul>") == 0) {
      open.emplace_back();
      i += 4;
    } else if (file.compare(i, 5, "</ul>") == 0) {
      if (!open.empty()) done.push_back(open.back()), open.pop_back();
      i += 5;
    } else if (file.compare(i, name.size(), name) == 0) {
      const size_t end = file.find('"', i + name.size());
      if (!open.empty() && end != std::string::npos)
        open.back().push_back(file.substr(i + name.size(), end - i - name.size()));
      i = end == std::string::npos ? file.size() : end;
    } else {
      ++i;
    }
  }
  return done;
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

// The contents and the index as a reader goes through them: no list names two entries alike (the
// Font box and the Font group's corner button, the Font Size box and its list, are told apart),
// no name or page has a double space (captions of the string table may), percentages in the
// index go by their value (12.5 % first, 125 % after 75 %), and a command found in two places
// says so in words.
TEST(HelpBook, ContentsAndIndexNameEachEntryOnceInWordsAndNumbersInOrder) {
  for (const char* file : {"Leafwright.hhc", "Leafwright.hhk"}) {
    SCOPED_TRACE(file);
    const auto lists = SiteMapLists(Read(kBook / file));
    ASSERT_FALSE(lists.empty());
    size_t names = 0;
    for (const auto& list : lists) {
      names += list.size();
      std::set<std::string> seen;
      for (const std::string& n : list) {
        EXPECT_TRUE(seen.insert(n).second) << "\"" << n << "\" twice in one list";
        EXPECT_EQ(n.find("  "), std::string::npos) << n;
        EXPECT_FALSE(n.empty() || n.front() == ' ' || n.back() == ' ') << "\"" << n << "\"";
      }
    }
    EXPECT_GT(names, 100u);
  }
  // Every page as well (they have no indentation: any double space is in their words).
  for (const auto& e : fs::directory_iterator(kBook))
    if (e.path().extension() == ".html") EXPECT_EQ(Read(e.path()).find("  "), std::string::npos) << e.path();
  // Among the index's names, the percentages (the zoom levels) in order of their value.
  std::vector<double> percents;
  std::vector<std::string> shown;
  for (const auto& list : SiteMapLists(Read(kBook / "Leafwright.hhk")))
    for (const std::string& n : list)
      if (n.size() > 1 && n.back() == '%' && n.find_first_not_of("0123456789.") == n.size() - 1) {
        percents.push_back(std::stod(n.substr(0, n.size() - 1)));
        shown.push_back(n);
      }
  ASSERT_GE(percents.size(), 17u);
  for (size_t i = 1; i < percents.size(); ++i)
    EXPECT_LT(percents[i - 1], percents[i]) << shown[i - 1] << " before " << shown[i];
  // New: on the Quick Access Toolbar and behind the File button.
  EXPECT_NE(Read(kBook / HelpCommandPage(57600))
                .find("Quick Access Toolbar</a> and <a href=\"file.html\">the File button</a>"),
            std::string::npos);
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
