// Help: the application's help book in the toolkit's HTML help window (WinHelp and the help
// commands), and the frame's context-help mode (Shift+F1, then a click on what to explain).
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/cursor.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/splitter.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <lwstr.h>

#include "wnd_state.h"

namespace {

// The help window and the book it shows; made at the first request, closed with HELP_QUIT and
// when the frame that asked goes.
struct HelpState {
  std::unique_ptr<wxHtmlHelpController> controller;
  CString strBook;  // the book the controller has loaded
};

HelpState& Help() {
  static HelpState state;
  return state;
}

void CloseHelp() {
  HelpState& h = Help();
  if (!h.controller) return;
  h.controller->Quit();
  h.controller.reset();
  h.strBook.Empty();
}

// Names compared as a reader orders them: letters without regard to case, runs of digits by their
// value ("12.5 %", "16.7 %", "125 %").
int CompareAsRead(const wxString& a, const wxString& b) {
  size_t i = 0, j = 0;
  const auto digit = [](wxUniChar c) { return c >= '0' && c <= '9'; };
  while (i < a.length() && j < b.length()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.length() && digit(a[ei])) ++ei;
      while (ej < b.length() && digit(b[ej])) ++ej;
      size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;  // leading zeros say nothing of the value
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int c = a.Mid(si, ei - si).Cmp(b.Mid(sj, ej - sj));
      if (c != 0) return c;
      i = ei;
      j = ej;
      continue;
    }
    const wxUniChar ca = wxTolower(a[i]), cb = wxTolower(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const size_t restA = a.length() - i, restB = b.length() - j;
  return restA == restB ? 0 : restA < restB ? -1 : 1;
}

// The toolkit sorts a book's index as text once it has read it, which puts "125 %" between
// "12.5 %" and "16.7 %". The entries are put in the order a reader expects instead, each entry's
// sub-entries kept under it and ordered the same way. (The index is the help data's own array;
// a pointer to that member, taken through a class derived from the data, reaches it.)
struct IndexOrder : wxHtmlHelpData {
  static wxHtmlHelpDataItems& Of(wxHtmlHelpData& data) { return data.*(&IndexOrder::m_index); }
};

void OrderIndexAsRead(wxHtmlHelpData& data) {
  wxHtmlHelpDataItems& index = IndexOrder::Of(data);
  std::map<const wxHtmlHelpDataItem*, std::vector<wxHtmlHelpDataItem*>> children;
  for (size_t k = 0; k < index.size(); ++k) {
    wxHtmlHelpDataItem* item = &index[k];
    children[item->level > 1 ? item->parent : nullptr].push_back(item);
  }
  std::vector<wxHtmlHelpDataItem*> order;
  order.reserve(index.size());
  const auto emit = [&](auto&& self, const wxHtmlHelpDataItem* parent, int depth) -> void {
    auto found = children.find(parent);
    if (found == children.end() || depth > 64) return;
    std::vector<wxHtmlHelpDataItem*> items = found->second;
    std::stable_sort(items.begin(), items.end(), [](const wxHtmlHelpDataItem* x, const wxHtmlHelpDataItem* y) {
      return CompareAsRead(x->name, y->name) < 0;
    });
    for (wxHtmlHelpDataItem* item : items) {
      order.push_back(item);
      if (item != parent) self(self, item, depth + 1);
    }
  };
  emit(emit, nullptr, 0);
  if (order.size() != index.size()) return;  // entries whose parents are not in the index: as read
  for (size_t k = index.size(); k-- > 0;) index.Detach(k);
  for (wxHtmlHelpDataItem* item : order) index.Add(item);
}

// The controller with the book loaded; null (and the reason told) when the book cannot be read.
wxHtmlHelpController* Controller(const CString& strBook) {
  HelpState& h = Help();
  if (h.controller && h.strBook == strBook) return h.controller.get();
  CloseHelp();
  static const bool archives = [] {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);  // books packed in a zip
    return true;
  }();
  (void)archives;
  const wxString path = wxString(strBook.GetString());
  bool loaded = false;
  // A modeless dialog with a Close button; contents, index and search; no bookmarks (nothing
  // keeps them) and no printing of pages.
  auto controller =
      std::make_unique<wxHtmlHelpController>(wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_INDEX | wxHF_SEARCH | wxHF_DIALOG);
  controller->SetTitleFormat(L"%s");
  controller->SetShouldPreventAppExit(false);
  if (!strBook.IsEmpty() && wxFileName::FileExists(path)) {
    wxLogNull quiet;  // the toolkit's own error windows stay away: the message box below tells it
    loaded = controller->AddBook(wxFileName(path));
    if (loaded) OrderIndexAsRead(*controller->GetHelpData());
  }
  if (!loaded) {
    CString text;
    text.Format(L"The help could not be opened: \"%s\" is missing or is not a help book.", strBook.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  h.controller = std::move(controller);
  h.strBook = strBook;
  return h.controller.get();
}

// Places a help window made just now over the middle of the main window.
void PlaceHelpWindow(wxHtmlHelpController* c, bool fresh) {
  wxTopLevelWindow* top = c->GetDialog();
  if (!top) top = c->GetFrame();
  if (!top) return;
  if (fresh) {
    // The navigation pages are laid out before the window is resized: the toolkit sizes a page of
    // the notebook only when it allocates it, and until then the contents tree and the lists keep
    // the sizes they were made with (the tree 10 x 10), too small for their scroll bars, which
    // GTK reports (with a window manager) when the resize below allocates them so.
    if (wxTreeCtrl* tree = c->GetHelpWindow() ? c->GetHelpWindow()->GetTreeCtrl() : nullptr)
      if (auto* pages = wxDynamicCast(tree->GetParent() ? tree->GetParent()->GetParent() : nullptr, wxBookCtrlBase)) {
        const wxSize room = pages->GetClientSize();
        for (size_t i = 0; i < pages->GetPageCount(); ++i) {
          pages->GetPage(i)->SetSize(std::max(room.x, 200), std::max(room.y, 200));
          pages->GetPage(i)->Layout();
        }
      }
    CWnd* main = AfxGetMainWnd();
    wxWindow* mainWx = main ? main->GetWxWindow() : nullptr;
    wxRect area = mainWx && mainWx->IsShown() ? mainWx->GetScreenRect() : wxRect(0, 0, 1280, 800);
    const wxSize size(std::min(area.width - 40, 960), std::min(area.height - 40, 640));
    top->SetSize(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
    // Room for the navigation tabs, and the book's first level open in the contents tree.
    if (wxSplitterWindow* split = c->GetHelpWindow() ? c->GetHelpWindow()->GetSplitterWindow() : nullptr)
      if (split->IsSplit()) split->SetSashPosition(std::min(300, size.x / 3));
    if (wxTreeCtrl* tree = c->GetHelpWindow() ? c->GetHelpWindow()->GetTreeCtrl() : nullptr) {
      const wxTreeItemId root = tree->GetRootItem();
      if (root.IsOk() && !tree->HasFlag(wxTR_HIDE_ROOT)) {
        tree->Expand(root);
      } else if (root.IsOk()) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId book = tree->GetFirstChild(root, cookie); book.IsOk(); book = tree->GetNextChild(root, cookie))
          tree->Expand(book);
      }
    }
  }
  top->Raise();
}

// Context-help mode: one frame at a time.
CFrameWnd* g_helpModeFrame = nullptr;

// The toolkit window of the frame under a screen point; null outside it.
bool InFrame(const wxWindow* w, const CFrameWnd* pFrame) {
  return w && pFrame->GetWxWindow() && wxGetTopLevelParent(const_cast<wxWindow*>(w)) == pFrame->GetWxWindow();
}

DWORD_PTR HelpContextFrom(wxWindow* w, const wxPoint& ptScreen, CFrameWnd* pFrame) {
  for (; w; w = w->GetParent()) {
    CWnd* p = lwwnd::WndFromWx(w);
    if (p) {
      CPoint pt(ptScreen.x, ptScreen.y);
      p->ScreenToClient(&pt);
      const LRESULT r = p->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(pt.x, pt.y));
      if (r != 0) return static_cast<DWORD_PTR>(r);
      if (p == pFrame) break;
    }
    if (w->IsTopLevel()) break;
  }
  return 0;
}

// Sees every event while a frame is in context-help mode: a left click picks, Escape and a
// right click cancel, and the buttons' other events inside the frame are used up.
class HelpModeFilter : public wxEventFilter {
 public:
  int FilterEvent(wxEvent& e) override {
    CFrameWnd* pFrame = g_helpModeFrame;
    if (!pFrame && !m_swallowUp) return Event_Skip;
    const wxEventType t = e.GetEventType();
    // (IsKindOf rather than wxDynamicCast, which casts before it checks.)
    wxObject* object = e.GetEventObject();
    wxWindow* w = object && object->IsKindOf(wxCLASSINFO(wxWindow)) ? static_cast<wxWindow*>(object) : nullptr;
    if (t == wxEVT_LEFT_UP && m_swallowUp) {
      m_swallowUp = false;  // the release of the click that picked
      return Event_Processed;
    }
    if (!pFrame) return Event_Skip;
    if (t == wxEVT_KEY_DOWN || t == wxEVT_CHAR_HOOK) {
      if (static_cast<wxKeyEvent&>(e).GetKeyCode() != WXK_ESCAPE) return Event_Skip;
      pFrame->ExitHelpMode();
      return Event_Processed;
    }
    const bool down = t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK;
    const bool other = t == wxEVT_LEFT_UP || t == wxEVT_RIGHT_DOWN || t == wxEVT_RIGHT_UP || t == wxEVT_RIGHT_DCLICK ||
                       t == wxEVT_MIDDLE_DOWN || t == wxEVT_MIDDLE_UP;
    if (!down && !other) return Event_Skip;
    if (!InFrame(w, pFrame)) {
      if (down) pFrame->ExitHelpMode();  // a click elsewhere ends the mode
      return Event_Skip;
    }
    if (t == wxEVT_RIGHT_DOWN) pFrame->ExitHelpMode();
    if (!down) return Event_Processed;
    const wxPoint ptScreen = w->ClientToScreen(static_cast<wxMouseEvent&>(e).GetPosition());
    pFrame->ExitHelpMode();
    m_swallowUp = true;
    const DWORD_PTR context = HelpContextFrom(w, ptScreen, pFrame);
    if (CWinApp* app = AfxGetApp()) app->WinHelp(context, context ? HELP_CONTEXT : HELP_FINDER);
    return Event_Processed;
  }

 private:
  bool m_swallowUp = false;
};

HelpModeFilter& Filter() {
  static HelpModeFilter* filter = [] {
    auto* f = new HelpModeFilter;  // lives for the run: the toolkit keeps a list of filters
    wxEvtHandler::AddFilter(f);
    return f;
  }();
  return *filter;
}

}  // namespace

namespace lwwnd {

// The frame goes: its context-help mode ends, and the help window goes with the main frame.
void FrameGoing(CFrameWnd* pFrame) {
  if (g_helpModeFrame == pFrame) pFrame->ExitHelpMode();
  if (pFrame == AfxGetMainWnd() || !AfxGetMainWnd()) CloseHelp();
}

void CloseHelpWindow() { CloseHelp(); }

}  // namespace lwwnd

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
  if (nCmd == HELP_QUIT) {
    CloseHelp();
    return;
  }
  wxHtmlHelpController* c = Controller(m_strHelpFilePath);
  if (!c) return;
  const bool fresh = c->GetHelpWindow() == nullptr;
  bool shown = false;
  if (nCmd == HELP_CONTEXT && dwData != 0 && dwData <= 0x7FFFFFFF) {
    wxLogNull quiet;  // an id the book does not hold falls back to the contents
    shown = c->Display(static_cast<int>(dwData));
  }
  if (!shown) {
    if (nCmd == HELP_INDEX)
      c->DisplayIndex();
    else
      c->DisplayContents();
  }
  PlaceHelpWindow(c, fresh);
}

void CWinApp::OnHelp() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpFinder() { WinHelp(0, HELP_FINDER); }
void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }

void CFrameWnd::OnHelp() {
  if (m_bHelpMode) return;
  if (CWinApp* app = AfxGetApp()) app->OnHelp();
}

void CFrameWnd::OnHelpFinder() {
  if (m_bHelpMode) ExitHelpMode();
  if (CWinApp* app = AfxGetApp()) app->OnHelpFinder();
}

void CFrameWnd::OnContextHelp() {
  if (m_bHelpMode || !GetWxWindow()) return;
  if (g_helpModeFrame) g_helpModeFrame->ExitHelpMode();
  Filter();
  m_bHelpMode = TRUE;
  g_helpModeFrame = this;
  wxSetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
}

void CFrameWnd::ExitHelpMode() {
  if (!m_bHelpMode) return;
  m_bHelpMode = FALSE;
  if (g_helpModeFrame == this) g_helpModeFrame = nullptr;
  wxSetCursor(wxNullCursor);
}

DWORD_PTR CFrameWnd::HelpContextAt(CPoint ptScreen) {
  const wxPoint pt(ptScreen.x, ptScreen.y);
  wxWindow* w = wxFindWindowAtPoint(pt);
  if (!InFrame(w, this)) return 0;
  return HelpContextFrom(w, pt, this);
}

namespace lwmfc {

HelpWindowInfo GetHelpWindowInfo() {
  HelpWindowInfo info;
  wxHtmlHelpController* c = Help().controller.get();
  if (!c || !c->GetHelpWindow()) return info;
  wxTopLevelWindow* top = c->GetDialog();
  if (!top) top = c->GetFrame();
  if (!top || !top->IsShown()) return info;
  info.bShown = TRUE;
  const wxRect r = top->GetScreenRect();
  info.rcWindow = CRect(r.x, r.y, r.x + r.width, r.y + r.height);
  auto screenRect = [](wxWindow* w) {
    if (!w || !w->IsShownOnScreen()) return CRect();
    const wxRect r = w->GetScreenRect();
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
  };
  if (wxTreeCtrl* tree = c->GetHelpWindow()->GetTreeCtrl()) {
    info.nContentsItems = static_cast<int>(tree->GetCount());
    info.rcContents = screenRect(tree);
  }
  if (wxHtmlWindow* html = c->GetHelpWindow()->GetHtmlWindow()) {
    info.rcPage = screenRect(html);
    wxString page = html->GetOpenedPage();
    page = page.BeforeFirst('#');
    page = page.AfterLast('/');
    info.strPage = page.wc_str();
  }
  return info;
}

}  // namespace lwmfc
