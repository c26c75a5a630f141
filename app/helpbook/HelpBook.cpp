#include "HelpBook.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "RibbonLayout.h"
#include "ShellIds.h"

#ifndef LEAFWRIGHT_HELP_INSTALL_DIR
#define LEAFWRIGHT_HELP_INSTALL_DIR "/usr/local/share/leafwright/help"
#endif

namespace fs = std::filesystem;

namespace {

// Text as words: runs of spaces as one space, none at the ends (a string-table caption such as
// "Increase  the font size" keeps its double space on the ribbon, not in the book).
std::wstring Words(std::wstring_view text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L' ' && (out.empty() || out.back() == L' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == L' ') out.pop_back();
  return out;
}

// Text for a page, as words: ASCII as it is, markup characters and everything else as character
// references (so the pages read the same whatever encoding the help window assumes).
std::string Html(std::wstring_view text) {
  std::string out;
  for (wchar_t c : Words(text)) {
    switch (c) {
      case L'&': out += "&amp;"; break;
      case L'<': out += "&lt;"; break;
      case L'>': out += "&gt;"; break;
      case L'"': out += "&quot;"; break;
      default:
        if (c >= 0x20 && c < 0x7F)
          out += static_cast<char>(c);
        else if (c >= 0x20)
          out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    }
  }
  return out;
}

// A prompt as a sentence: with a full stop unless it ends in one already.
std::wstring Sentence(const std::wstring& s) {
  return !s.empty() && (s.back() == L'.' || s.back() == L'!' || s.back() == L'?') ? s : s + L".";
}

std::wstring StripMnemonic(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'&') {
      if (i + 1 < s.size() && s[i + 1] == L'&') out += L'&', ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// The order of the index: as text, except that numbers compare by their value, so that 12.5 %
// comes before 16.7 % and 125 % after 75 %.
bool IndexOrder(const std::wstring& a, const std::wstring& b) {
  auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  // The number at `i` (digits, a point and more digits); `i` moves past it.
  auto number = [&](const std::wstring& s, size_t& i) {
    double v = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) v = v * 10 + (s[i] - L'0');
    if (i + 1 < s.size() && s[i] == L'.' && isDigit(s[i + 1])) {
      double scale = 0.1;
      for (++i; i < s.size() && isDigit(s[i]); ++i, scale /= 10) v += (s[i] - L'0') * scale;
    }
    return v;
  };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const double x = number(a, i), y = number(b, j);
      if (x != y) return x < y;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i, ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  return a < b;  // the same words and values: as text, so that the order is total
}
struct ByIndexOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return IndexOrder(a, b); }
};

std::string PageOf(const char* kind, UINT nId) { return std::string(kind) + "_" + std::to_string(nId) + ".html"; }
std::string TabPage(UINT nId) { return PageOf("tab", nId); }
std::string GroupPage(UINT nId) { return PageOf("group", nId); }

constexpr const char* kContentsPage = "index.html";
constexpr const char* kFilePage = "file.html";
constexpr const char* kQuickAccessPage = "quickaccess.html";
constexpr const char* kStylePage = "style.html";
constexpr const char* kKeysPage = "keys.html";
constexpr const wchar_t* kBookTitle = L"Leafwright Help";

// What the keys do whose commands are not on the ribbon (their captions and prompts).
const std::map<UINT, HelpStrings>& KeyOnlyCommands() {
  static const std::map<UINT, HelpStrings> commands = {
      {57607, {L"Print the document", L"Print", L""}},
      {ID_HELP_CMD, {L"Show the contents of this help", L"Help", L""}},
      {ID_CONTEXT_HELP_CMD,
       {L"Turn the pointer into a question mark: the next command clicked opens its help entry (Esc leaves)",
        L"Context Help", L""}},
  };
  return commands;
}

// Whether something answers a command, or for a drop-down a command of its list.
bool Answered(UINT nId, const std::map<UINT, std::vector<UINT>>& lists) {
  const CommandRoute* route = FindCommandRoute(nId);
  if (!route || route->target != CommandTarget::NoHandler) return true;
  const auto it = lists.find(nId);
  if (it == lists.end()) return false;
  for (UINT sub : it->second)
    if (sub != nId && Answered(sub, {})) return true;
  return false;
}

struct Place {
  std::wstring where;  // "Home tab, Clipboard group"
  std::string page;    // the page of the tab, group or bar
};

class BookWriter {
 public:
  explicit BookWriter(fs::path dir) : m_dir(std::move(dir)) {}

  bool Write(std::string& error) {
    std::error_code ec;
    fs::create_directories(m_dir, ec);
    if (!fs::is_directory(m_dir)) {
      error = "cannot make the folder " + m_dir.string();
      return false;
    }
    CollectPlaces();
    WriteContentsPage();
    WriteFilePage();
    WriteQuickAccessPage();
    WriteStylePage();
    for (const RibbonTabSpec& tab : RibbonTabs()) {
      WriteTabPage(tab);
      for (const RibbonGroupSpec& group : tab.groups) WriteGroupPage(tab, group);
    }
    for (UINT id : RibbonCommandIds()) WriteCommandPage(id);
    for (const auto& [id, strings] : KeyOnlyCommands()) WriteCommandPage(id);
    WriteKeysPage();
    WriteContentsFile();
    WriteIndexFile();
    WriteProject();
    if (!m_error.empty()) error = m_error;
    return m_error.empty();
  }

 private:
  static HelpStrings Strings(UINT nId) {
    const auto it = KeyOnlyCommands().find(nId);
    return it != KeyOnlyCommands().end() ? it->second : HelpStringsOf(nId);
  }

  void Save(const std::string& name, const std::string& text) {
    m_files.push_back(name);
    std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) m_error = "cannot write " + (m_dir / name).string();
  }

  static std::string Page(const std::wstring& title, const std::string& body) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><head><title>" + Html(title) +
           "</title></head>\n<body bgcolor=\"#FFFFFF\" text=\"#1A1A1A\" link=\"#0B4F9E\" vlink=\"#5A2D82\">\n<h2>" +
           Html(title) + "</h2>\n" + body + "<hr>\n<p><a href=\"" + kContentsPage + "\">Contents</a> | <a href=\"" +
           kKeysPage + "\">Keyboard shortcuts</a></p>\n</body></html>\n";
  }

  std::string Link(UINT nId) const {
    return "<a href=\"" + HelpCommandPage(nId) + "\">" + Html(Strings(nId).caption) + "</a>";
  }

  // A table of commands: caption (linked), what it does, its keys.
  std::string CommandTable(const std::vector<UINT>& ids) const {
    std::string t = "<table border=\"0\" cellpadding=\"4\">\n<tr><th align=\"left\">Command</th><th "
                    "align=\"left\">What it does</th><th align=\"left\">Shortcut</th></tr>\n";
    for (UINT id : ids) {
      const HelpStrings s = Strings(id);
      t += "<tr><td valign=\"top\">" + Link(id) + "</td><td valign=\"top\">" + Html(s.prompt) +
           "</td><td valign=\"top\">" + Html(CommandShortcut(id).GetString()) + "</td></tr>\n";
    }
    return t + "</table>\n";
  }

  // The ids a control stands for: itself and its list, in order, each once.
  static void AddIds(const RibbonItem& item, std::vector<UINT>& ids) {
    if (item.id != 0 && std::find(ids.begin(), ids.end(), item.id) == ids.end()) ids.push_back(item.id);
    for (const RibbonItem& sub : item.list) AddIds(sub, ids);
  }

  void AddPlace(UINT id, const std::wstring& where, const std::string& page) {
    auto& places = m_places[id];
    for (const Place& p : places)
      if (p.where == where) return;
    places.push_back({where, page});
  }

  void CollectPlaces() {
    for (const RibbonTabSpec& tab : RibbonTabs()) {
      const std::wstring tabName = HelpStringsOf(tab.id).caption + L" tab";
      for (const RibbonGroupSpec& group : tab.groups) {
        const std::wstring where = tabName + L", " + HelpStringsOf(group.id).caption + L" group";
        if (group.optionId) {
          AddPlace(group.optionId, where + L" (its corner button)", GroupPage(group.id));
          m_roles[group.optionId] = {L"the group's corner button", Words(HelpStringsOf(group.id).caption)};
        }
        std::function<void(const RibbonItem&, const std::wstring&)> walk = [&](const RibbonItem& item,
                                                                               const std::wstring& at) {
          if (item.id != 0) AddPlace(item.id, at, GroupPage(group.id));
          if (item.id != 0 && !m_roles.count(item.id))
            m_roles[item.id] = {RoleOf(item.kind, at != where), Words(HelpStringsOf(group.id).caption)};
          for (const RibbonItem& sub : item.list)
            if (sub.id != item.id)
              walk(sub, at + L", the list of " + HelpStringsOf(item.id).caption);
          if (!item.list.empty()) m_lists[item.id].clear();
          for (const RibbonItem& sub : item.list)
            if (sub.id != 0 && sub.id != item.id) m_lists[item.id].push_back(sub.id);
        };
        for (const RibbonItem& item : group.items) walk(item, where);
      }
    }
    for (UINT id : RibbonQuickAccess()) AddPlace(id, L"Quick Access Toolbar", kQuickAccessPage);
    for (const RibbonMenuEntry& e : StyleMenu()) AddPlace(e.id, L"the Style menu at the right of the tabs", kStylePage);
    AddPlace(ID_APP_ABOUT, L"at the right of the tabs", kContentsPage);
    for (UINT id : BackstageCommandsBeforeTabs()) AddPlace(id, L"the File button", kFilePage);
    for (UINT id : BackstageCommandsAfterTabs()) AddPlace(id, L"the File button", kFilePage);
    for (const ACCEL& a : MainFrameAccelerators())
      if (KeyOnlyCommands().count(a.cmd)) AddPlace(a.cmd, L"the keyboard", kKeysPage);
    // How many commands go by each caption (the Font box and the Font group's corner button).
    const std::vector<UINT> ribbon = RibbonCommandIds();
    std::set<UINT> ids(ribbon.begin(), ribbon.end());
    for (const auto& [id, strings] : KeyOnlyCommands()) ids.insert(id);
    for (UINT id : ids) m_captionUses[Words(Strings(id).caption)].push_back(id);
  }

  // What a control of the ribbon is, to tell apart commands of the same caption.
  static std::wstring RoleOf(RibbonKind kind, bool inList) {
    switch (kind) {
      case RibbonKind::ComboGallery:
      case RibbonKind::SpinEdit: return L"box";
      case RibbonKind::Gallery: return L"list";
      case RibbonKind::CheckBox: return L"check box";
      case RibbonKind::ScrollBar: return L"scroll bar";
      default: return inList ? L"menu item" : L"button";
    }
  }

  // A command's name in the contents and the index: its caption, and where other commands have
  // the same caption, what it is ("Font (box)", "Font (the group's corner button)") or, where
  // that is the same too, its group ("Transparency (Fill Style)"), or both.
  std::wstring EntryName(UINT id) const {
    const std::wstring caption = Words(Strings(id).caption);
    const auto uses = m_captionUses.find(caption);
    const auto role = m_roles.find(id);
    if (uses == m_captionUses.end() || uses->second.size() < 2 || role == m_roles.end()) return caption;
    bool roleShared = false, groupShared = false;
    for (UINT other : uses->second) {
      const auto r = m_roles.find(other);
      if (other == id || r == m_roles.end()) continue;
      roleShared = roleShared || r->second.role == role->second.role;
      groupShared = groupShared || r->second.group == role->second.group;
    }
    if (!roleShared) return caption + L" (" + role->second.role + L")";
    if (!groupShared) return caption + L" (" + role->second.group + L")";
    return caption + L" (" + role->second.role + L", " + role->second.group + L")";
  }

  void WriteContentsPage() {
    std::string body =
        "<p>Leafwright makes page-flipping publications and PDF files from blank pages or from the pages of a "
        "PDF file. Its commands are on the ribbon at the top of the window: the File button, the tabs Home, Edit "
        "and View, the Style menu and About at the right of the tabs, and the Quick Access Toolbar above them.</p>\n"
        "<p>Press F1 to see these contents. Press Shift+F1 and the pointer becomes a question mark: click a "
        "command to read about it, or press Esc to go back without help.</p>\n<ul>\n";
    body += "<li><a href=\"" + std::string(kFilePage) + "\">" + Html(HelpStringsOf(ID_FILE_BUTTON).caption) +
            "</a>: " + Html(HelpStringsOf(ID_FILE_BUTTON).prompt) + "</li>\n";
    body += "<li><a href=\"" + std::string(kQuickAccessPage) + "\">Quick Access Toolbar</a></li>\n";
    for (const RibbonTabSpec& tab : RibbonTabs())
      body += "<li><a href=\"" + TabPage(tab.id) + "\">" + Html(HelpStringsOf(tab.id).caption) + " tab</a></li>\n";
    body += "<li><a href=\"" + std::string(kStylePage) + "\">Style</a></li>\n";
    body += "<li>" + Link(ID_APP_ABOUT) + "</li>\n";
    body += "<li><a href=\"" + std::string(kKeysPage) + "\">Keyboard shortcuts</a></li>\n</ul>\n";
    Save(kContentsPage, Page(kBookTitle, body));
  }

  void WriteFilePage() {
    std::vector<UINT> ids = BackstageCommandsBeforeTabs();
    std::string body = "<p>" + Html(Sentence(HelpStringsOf(ID_FILE_BUTTON).prompt)) + "</p>\n" + CommandTable(ids);
    body += "<p>Its pages: <b>" + Html(HelpStringsOf(IDS_TAB_RECENT).caption) + "</b> (" +
            Html(HelpStringsOf(IDS_TAB_RECENT).prompt) + ") and <b>" + Html(HelpStringsOf(IDS_TAB_PRINT).caption) +
            "</b> (" + Html(HelpStringsOf(IDS_TAB_PRINT).prompt) + ").</p>\n";
    body += CommandTable(BackstageCommandsAfterTabs());
    Save(kFilePage, Page(HelpStringsOf(ID_FILE_BUTTON).caption, body));
  }

  void WriteQuickAccessPage() {
    Save(kQuickAccessPage, Page(L"Quick Access Toolbar",
                                "<p>The small buttons above the tabs, always at hand.</p>\n" +
                                    CommandTable(RibbonQuickAccess())));
  }

  void WriteStylePage() {
    std::vector<UINT> ids;
    for (const RibbonMenuEntry& e : StyleMenu()) ids.push_back(e.id);
    Save(kStylePage, Page(L"Style", "<p>The colour theme of the window; the one in use is checked.</p>\n" +
                                        CommandTable(ids)));
  }

  void WriteTabPage(const RibbonTabSpec& tab) {
    std::string body = "<p>Its groups, left to right:</p>\n<ul>\n";
    for (const RibbonGroupSpec& group : tab.groups)
      body += "<li><a href=\"" + GroupPage(group.id) + "\">" + Html(HelpStringsOf(group.id).caption) + "</a></li>\n";
    body += "</ul>\n";
    Save(TabPage(tab.id), Page(HelpStringsOf(tab.id).caption + L" tab", body));
  }

  void WriteGroupPage(const RibbonTabSpec& tab, const RibbonGroupSpec& group) {
    std::vector<UINT> ids;
    if (group.optionId) ids.push_back(group.optionId);
    for (const RibbonItem& item : group.items) AddIds(item, ids);
    std::string body = "<p>A group of the <a href=\"" + TabPage(tab.id) + "\">" + Html(HelpStringsOf(tab.id).caption) +
                       " tab</a>.</p>\n" + CommandTable(ids);
    Save(GroupPage(group.id), Page(HelpStringsOf(group.id).caption + L" group", body));
  }

  void WriteCommandPage(UINT id) {
    const std::string page = HelpCommandPage(id);
    if (m_written.count(page)) return;
    m_written.insert(page);
    const HelpStrings s = Strings(id);
    std::string body;
    if (!s.prompt.empty()) body += "<p>" + Html(Sentence(s.prompt)) + "</p>\n";
    body += "<table border=\"0\" cellpadding=\"4\">\n";
    const CString keys = CommandShortcut(id);
    body += "<tr><td valign=\"top\"><b>Shortcut</b></td><td>" +
            (keys.IsEmpty() ? std::string("none") : Html(keys.GetString())) + "</td></tr>\n";
    if (!s.label.empty()) body += "<tr><td valign=\"top\"><b>Label</b></td><td>" + Html(s.label) + "</td></tr>\n";
    const auto places = m_places.find(id);
    if (places != m_places.end()) {
      // The places as one phrase: "A and B", "A, B and C" ("A; B and C" when a place has a comma).
      const std::vector<Place>& at = places->second;
      const bool commas =
          std::any_of(at.begin(), at.end(), [](const Place& p) { return p.where.find(L',') != std::wstring::npos; });
      body += "<tr><td valign=\"top\"><b>Where</b></td><td>";
      for (size_t i = 0; i < at.size(); ++i) {
        if (i > 0) body += i + 1 == at.size() ? " and " : commas ? "; " : ", ";
        body += "<a href=\"" + at[i].page + "\">" + Html(at[i].where) + "</a>";
      }
      body += "</td></tr>\n";
    }
    const auto list = m_lists.find(id);
    if (list != m_lists.end() && !list->second.empty()) {
      body += "<tr><td valign=\"top\"><b>Its list</b></td><td>";
      for (size_t i = 0; i < list->second.size(); ++i) body += (i ? ", " : "") + Link(list->second[i]);
      body += "</td></tr>\n";
    }
    body += "</table>\n";
    if (!KeyOnlyCommands().count(id) && !Answered(id, m_lists))
      body += "<p><i>This version of Leafwright does not carry this command out yet: it shows disabled.</i></p>\n";
    Save(page, Page(s.caption, body));
  }

  void WriteKeysPage() {
    std::string body = "<table border=\"0\" cellpadding=\"4\">\n<tr><th align=\"left\">Key</th><th "
                       "align=\"left\">Command</th><th align=\"left\">What it does</th></tr>\n";
    for (const ACCEL& a : MainFrameAccelerators()) {
      if (!Answered(a.cmd, m_lists)) continue;  // a key that does nothing is not offered
      body += "<tr><td>" + Html(AcceleratorText(a).GetString()) + "</td><td>" + Link(a.cmd) + "</td><td>" +
              Html(Strings(a.cmd).prompt) + "</td></tr>\n";
    }
    body += "</table>\n";
    Save(kKeysPage, Page(L"Keyboard shortcuts", body));
  }

  // An entry of the contents or the index; id 0 carries no help context.
  static std::string Entry(const std::wstring& name, const std::string& page, DWORD_PTR context = 0) {
    std::string e = "<li> <object type=\"text/sitemap\">\n  <param name=\"Name\" value=\"" + Html(name) +
                    "\">\n  <param name=\"Local\" value=\"" + page + "\">\n";
    if (context) e += "  <param name=\"ID\" value=\"" + std::to_string(context) + "\">\n";
    return e + "  </object>\n";
  }
  static DWORD_PTR Context(UINT id) { return HID_BASE_COMMAND + id; }

  std::string CommandEntries(const std::vector<UINT>& ids) const {
    std::string out = "<ul>\n";
    for (UINT id : ids) out += Entry(EntryName(id), HelpCommandPage(id), Context(id));
    return out + "</ul>\n";
  }

  static constexpr const char* kSiteMapHead =
      "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<html><head></head><body>\n"
      "<object type=\"text/site properties\">\n  <param name=\"ImageType\" value=\"Folder\">\n</object>\n";

  void WriteContentsFile() {
    std::string c = kSiteMapHead;
    // The book itself (its title and first page) is the root the help window shows above these.
    c += "<ul>\n";
    std::vector<UINT> file = BackstageCommandsBeforeTabs();
    file.insert(file.end(), BackstageCommandsAfterTabs().begin(), BackstageCommandsAfterTabs().end());
    c += Entry(HelpStringsOf(ID_FILE_BUTTON).caption, kFilePage) + CommandEntries(file);
    c += Entry(L"Quick Access Toolbar", kQuickAccessPage) + CommandEntries(RibbonQuickAccess());
    for (const RibbonTabSpec& tab : RibbonTabs()) {
      c += Entry(HelpStringsOf(tab.id).caption + L" tab", TabPage(tab.id)) + "<ul>\n";
      for (const RibbonGroupSpec& group : tab.groups) {
        std::vector<UINT> ids;
        if (group.optionId) ids.push_back(group.optionId);
        for (const RibbonItem& item : group.items) AddIds(item, ids);
        c += Entry(HelpStringsOf(group.id).caption, GroupPage(group.id)) + CommandEntries(ids);
      }
      c += "</ul>\n";
    }
    std::vector<UINT> style;
    for (const RibbonMenuEntry& e : StyleMenu()) style.push_back(e.id);
    c += Entry(L"Style", kStylePage) + CommandEntries(style);
    c += Entry(EntryName(ID_APP_ABOUT), HelpCommandPage(ID_APP_ABOUT), Context(ID_APP_ABOUT));
    std::vector<UINT> keys;
    for (const auto& [id, strings] : KeyOnlyCommands()) keys.push_back(id);
    c += Entry(L"Keyboard shortcuts", kKeysPage) + CommandEntries(keys);
    c += "</ul>\n</body></html>\n";
    Save("Leafwright.hhc", c);
  }

  void WriteIndexFile() {
    std::multimap<std::wstring, std::string, ByIndexOrder> entries;
    for (UINT id : RibbonCommandIds()) entries.emplace(EntryName(id), HelpCommandPage(id));
    for (const auto& [id, strings] : KeyOnlyCommands()) entries.emplace(EntryName(id), HelpCommandPage(id));
    for (const RibbonTabSpec& tab : RibbonTabs()) {
      entries.emplace(Words(HelpStringsOf(tab.id).caption) + L" tab", TabPage(tab.id));
      for (const RibbonGroupSpec& group : tab.groups)
        entries.emplace(Words(HelpStringsOf(group.id).caption) + L" group", GroupPage(group.id));
    }
    entries.emplace(L"File button", kFilePage);
    entries.emplace(L"Quick Access Toolbar", kQuickAccessPage);
    entries.emplace(L"Style", kStylePage);
    entries.emplace(L"Keyboard shortcuts", kKeysPage);
    std::string k = std::string(kSiteMapHead) + "<ul>\n";
    for (const auto& [name, page] : entries) k += Entry(name, page);
    k += "</ul>\n</body></html>\n";
    Save("Leafwright.hhk", k);
  }

  void WriteProject() {
    std::string p =
        "[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=Leafwright.chm\nContents file=Leafwright.hhc\n"
        "Index file=Leafwright.hhk\nDefault topic=" +
        std::string(kContentsPage) + "\nDisplay compile progress=No\nLanguage=0x409 English (United States)\nTitle=" +
        Html(kBookTitle) + "\n\n[FILES]\n";
    for (const std::string& f : m_files)
      if (f.size() > 5 && f.compare(f.size() - 5, 5, ".html") == 0) p += f + "\n";
    // The project last: its being there tells the build that the book is whole.
    Save(kHelpBookProject, p);
  }

  fs::path m_dir;
  std::string m_error;
  std::vector<std::string> m_files;
  std::set<std::string> m_written;
  std::map<UINT, std::vector<Place>> m_places;
  std::map<UINT, std::vector<UINT>> m_lists;
  struct Role {
    std::wstring role;   // "box", "list", "button", ...
    std::wstring group;  // the caption of its group
  };
  std::map<UINT, Role> m_roles;                           // what and where each ribbon control is
  std::map<std::wstring, std::vector<UINT>> m_captionUses;  // commands by caption
};

}  // namespace

std::string HelpCommandPage(UINT nId) { return PageOf("cmd", nId); }

HelpStrings HelpStringsOf(UINT nId) {
  HelpStrings out;
  CString entry;
  if (!LoadRibbonString(nId, entry)) {
    out.caption = L"#" + std::to_wstring(nId);
    return out;
  }
  std::vector<std::wstring> fields;
  std::wstring text = entry.GetString();
  size_t start = 0;
  for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1)
    fields.push_back(text.substr(start, nl - start));
  fields.push_back(text.substr(start));
  out.prompt = fields[0];
  out.caption = StripMnemonic(fields.size() > 1 ? fields[1] : fields[0]);
  if (fields.size() > 2) out.label = fields[2];
  return out;
}

bool WriteHelpBook(const fs::path& dir, std::string& error) { return BookWriter(dir).Write(error); }

std::vector<fs::path> HelpBookCandidates(const fs::path& programFolder) {
  return {programFolder / "help" / kHelpBookProject,
          programFolder.parent_path() / "share" / "leafwright" / "help" / kHelpBookProject,
          fs::path(LEAFWRIGHT_HELP_INSTALL_DIR) / kHelpBookProject};
}

fs::path FindHelpBook(const fs::path& programFolder) {
  const std::vector<fs::path> candidates = HelpBookCandidates(programFolder);
  for (const fs::path& p : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return candidates.front();
}
