// Modal dialogs and message boxes under Xvfb, as the window system sees them: a tooltip on screen
// goes away while a modal dialog is open and comes back to its window after; a message box never
// offers minimise or maximise (it belongs to a shown window, or says so through its hints when no
// window is shown yet) and puts its affirmative button last; Escape and the close button never
// answer Yes, and Enter takes the default button.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <afxdlgs.h>
#include <afxwin.h>
#include <shlobj.h>

#include <TestSupport.h>

#include "GuiTestHarness.h"

using namespace guitest;

namespace {

// Whether a tooltip window is mapped on the display (the window system's own view).
bool TooltipOnScreen() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom tooltip = XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  bool found = false;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
      Atom actual = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, children[i], type, 0, 8, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
              Success &&
          data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long k = 0; k < count; ++k) found = found || atoms[k] == tooltip;
        XFree(data);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(d);
  return found;
}

// A command's standard output.
std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// What the window manager is told about the top-level window titled `title` (found: on screen).
struct WmView {
  bool bFound = false;
  bool bTransient = false;     // belongs to another window
  bool bMayMinimise = true;    // as far as the Motif hints say
  bool bMayMaximise = true;
  wxRect rc;
};

WmView LookAt(const std::string& title) {
  WmView v;
  const std::string info = Run("xwininfo -name '" + title + "' 2>/dev/null");
  int x = 0, y = 0, w = 0, h = 0;
  auto field = [&](const char* key, int& out) {
    const size_t at = info.find(key);
    if (at != std::string::npos) out = std::atoi(info.c_str() + at + std::strlen(key));
    return at != std::string::npos;
  };
  v.bFound = field("Absolute upper-left X:", x) && field("Absolute upper-left Y:", y) && field("Width:", w) &&
             field("Height:", h) && info.find("IsViewable") != std::string::npos;
  v.rc = wxRect(x, y, w, h);
  const std::string props = Run("xprop -name '" + title + "' WM_TRANSIENT_FOR _MOTIF_WM_HINTS 2>/dev/null");
  v.bTransient = props.find("WM_TRANSIENT_FOR(WINDOW)") != std::string::npos;
  const size_t at = props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ");
  if (at != std::string::npos) {
    const char* p = props.c_str() + at + std::strlen("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ");
    unsigned long f[3] = {0, 0, 0};
    for (unsigned long& value : f) {
      char* end = nullptr;
      value = std::strtoul(p, &end, 0);
      p = end;
      while (*p == ',' || *p == ' ') ++p;
    }
    // flags: 1 functions given, 2 decorations given; in each, bit 1 means "all but those listed".
    const unsigned long funcs = (f[0] & 1) ? ((f[1] & 1) ? ~f[1] : f[1]) : ~0ul;
    const unsigned long decor = (f[0] & 2) ? ((f[2] & 1) ? ~f[2] : f[2]) : ~0ul;
    v.bMayMinimise = (funcs & 8) && (decor & 32);
    v.bMayMaximise = (funcs & 16) && (decor & 64);
  }
  return v;
}

// The X window of the top-level window titled `title` (0: none on screen).
Window XWindowTitled(const std::string& title) {
  const std::string info = Run("xwininfo -name '" + title + "' 2>/dev/null");
  const size_t at = info.find("Window id: ");
  return at == std::string::npos ? 0 : std::strtoul(info.c_str() + at + std::strlen("Window id: "), nullptr, 0);
}

// Gives the keyboard to the top-level window titled `title`, as a window manager does for the
// window it raises: with none, the X server sends keys to whatever window is under the pointer,
// which may be a pop-up (a completion list) opened there.
void GiveKeyboard(const std::string& title) {
  const Window id = XWindowTitled(title);
  if (!id) return;
  if (Display* d = XOpenDisplay(nullptr)) {
    XSetInputFocus(d, id, RevertToParent, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
  }
}

// Runs `during` once from a timer, inside whatever modal loop is running by then.
void Later(int ms, std::function<void()> during) {
  auto* timer = new wxTimer;
  timer->Bind(wxEVT_TIMER, [timer, during](wxTimerEvent&) {
    during();
    wxTheApp->CallAfter([timer] { delete timer; });  // not inside its own event
  });
  timer->StartOnce(ms);
}

bool AnyWindowShown() {
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShownOnScreen() && !w->IsBeingDeleted()) return true;
  return false;
}

TEST(ModalGui, TooltipLeavesTheScreenWhileAModalDialogIsOpenAndComesBackAfter) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Tooltip owner", wxPoint(40, 40), wxSize(500, 300));
  auto* panel = new wxPanel(frame);
  auto* button = new wxButton(panel, wxID_ANY, "Hover me", wxPoint(20, 20), wxSize(140, 40));
  button->SetToolTip("Tip under test");
  frame->Show();
  frame->Raise();
  ASSERT_TRUE(PumpUntil([&] { return button->IsShownOnScreen(); }));
  PumpUntil([] { return false; }, 200);
  wxUIActionSimulator sim;
  const wxPoint on = button->GetScreenRect().GetPosition() + wxPoint(70, 20);
  sim.MouseMove(on + wxPoint(-3, 0));
  PumpUntil([] { return false; }, 50);
  sim.MouseMove(on);
  ASSERT_TRUE(PumpUntil(TooltipOnScreen, 5000)) << "the tooltip never showed";

  bool bShownDuring = true, bRan = false;
  wxDialog dlg(frame, wxID_ANY, "Modal over a tooltip", wxPoint(300, 200), wxSize(240, 120));
  Later(300, [&] {
    // Give the toolkit time to hide it, then look.
    PumpUntil([] { return !TooltipOnScreen(); }, 1500);
    bShownDuring = TooltipOnScreen();
    bRan = true;
    dlg.EndModal(wxID_OK);
  });
  dlg.ShowModal();
  ASSERT_TRUE(bRan);
  EXPECT_FALSE(bShownDuring) << "the tooltip stays on screen under the modal dialog";
  ASSERT_NE(button->GetToolTip(), nullptr) << "the button lost its tooltip";
  EXPECT_EQ(button->GetToolTip()->GetTip(), "Tip under test");
  sim.MouseMove(600, 500);
  frame->Destroy();
  PumpUntil([] { return !AnyWindowShown(); }, 2000);
}

TEST(ModalGui, MessageBoxesOfferNoMinimiseOrMaximiseAndPutYesLast) {
  const lwmfc::PFN_MESSAGEBOXHOOK saved = lwmfc::GetMessageBoxHook();
  lwmfc::SetMessageBoxHook(nullptr);
  const struct {
    const char* name;
    bool bShownOwner;
  } cases[] = {{"before any window is shown", false}, {"over a shown frame", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string("Question ") + (c.bShownOwner ? "owned" : "alone");
    CFrameWnd* pFrame = nullptr;
    if (c.bShownOwner) {
      pFrame = new CFrameWnd;
      ASSERT_TRUE(pFrame->Create(nullptr, L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
      ASSERT_TRUE(PumpUntil([&] { return pFrame->GetWxWindow()->IsShownOnScreen(); }));
    }
    // As during start-up: no window on screen (what earlier tests left is set aside).
    std::vector<wxWeakRef<wxWindow>> setAside;
    if (!c.bShownOwner) {
      for (wxWindow* w : wxTopLevelWindows)
        if (w->IsShown() && !w->IsBeingDeleted()) setAside.emplace_back(w);
      for (wxWindow* w : setAside) w->Hide();
      ASSERT_TRUE(PumpUntil([] { return !AnyWindowShown(); }));
    }
    WmView seen;
    int nYes = -1, nNo = -1, nCancel = -1;
    Later(300, [&] {
      PumpUntil([&] { return LookAt(title).bFound; }, 2000);
      seen = LookAt(title);
      for (wxWindow* w : wxTopLevelWindows) {
        auto* dlg = dynamic_cast<wxDialog*>(w);
        if (!dlg || !dlg->IsModal() || dlg->GetTitle() != title) continue;
        auto x = [&](int id) {
          wxWindow* b = dlg->FindWindow(id);
          return b ? b->GetScreenPosition().x : -1;
        };
        nYes = x(wxID_YES), nNo = x(wxID_NO), nCancel = x(wxID_CANCEL);
      }
      // Escape answers Cancel, in the native box as in the toolkit's own.
      wxUIActionSimulator sim;
      sim.MouseMove(seen.rc.GetPosition() + wxPoint(seen.rc.width / 2, 8));
      PumpUntil([] { return false; }, 100);
      sim.Char(WXK_ESCAPE);
    });
    CWnd none;
    CWnd* pOwner = pFrame ? static_cast<CWnd*>(pFrame) : &none;
    const int nAnswer = pOwner->MessageBox(L"Keep the changes?", CString(title.c_str()), MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(nAnswer, IDCANCEL);
    ASSERT_TRUE(seen.bFound) << "the box was not seen on screen";
    EXPECT_TRUE(seen.bTransient || !seen.bMayMinimise) << "the window manager may offer minimise";
    EXPECT_TRUE(seen.bTransient || !seen.bMayMaximise) << "the window manager may offer maximise";
    if (!c.bShownOwner) {
      // The toolkit's own box: its buttons are ours to read (GTK's native box orders them alike).
      ASSERT_GE(nYes, 0);
      EXPECT_LT(nNo, nYes);
      EXPECT_LT(nCancel, nYes);
    }
    for (wxWindow* w : setAside)
      if (w) w->Show();
    if (pFrame) {
      pFrame->DestroyWindow();
      delete pFrame;
    }
    PumpUntil([] { return false; }, 100);
  }
  lwmfc::SetMessageBoxHook(saved);
}

// The toolkit's top-level windows titled `title`. The chooser is the toolkit's own dialog, so it is
// asked through the toolkit, which the process has loaded already.
struct ToolkitCalls {
  struct List {
    void* data;
    List* next;
    List* prev;
  };
  List* (*toplevels)() = nullptr;
  void (*freeList)(List*) = nullptr;
  const char* (*windowTitle)(void*) = nullptr;
  int (*isActive)(void*) = nullptr;
  unsigned long (*dialogType)() = nullptr;
  int (*isA)(void*, unsigned long) = nullptr;
  void (*respond)(void*, int) = nullptr;
  int (*visible)(void*) = nullptr;

  ToolkitCalls() {
    auto bind = [](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(RTLD_DEFAULT, name));
    };
    bind(toplevels, "gtk_window_list_toplevels");
    bind(freeList, "g_list_free");
    bind(windowTitle, "gtk_window_get_title");
    bind(isActive, "gtk_window_is_active");
    bind(dialogType, "gtk_dialog_get_type");
    bind(isA, "g_type_check_instance_is_a");
    bind(respond, "gtk_dialog_response");
    bind(visible, "gtk_widget_get_visible");
  }
  std::vector<void*> Titled(const char* title) const {
    std::vector<void*> found;
    if (!toplevels || !freeList || !windowTitle) return found;
    List* all = toplevels();
    for (List* l = all; l; l = l->next) {
      const char* t = windowTitle(l->data);
      if (t && std::strcmp(t, title) == 0) found.push_back(l->data);
    }
    freeList(all);
    return found;
  }
};

// Whether the toolkit's window titled `title` has the keyboard.
bool HasKeyboard(const char* title) {
  static const ToolkitCalls gtk;
  if (!gtk.isActive) return false;
  for (void* w : gtk.Titled(title))
    if (gtk.isActive(w)) return true;
  return false;
}

// Whether the toolkit shows a window titled `title` (it hides a dialog as it ends it; the window
// system may take the window off the screen only once the program's event loop runs on).
bool ToolkitShows(const char* title) {
  static const ToolkitCalls gtk;
  if (!gtk.visible) return LookAt(title).bFound;
  for (void* w : gtk.Titled(title))
    if (gtk.visible(w)) return true;
  return false;
}

// Cancels the toolkit's dialog titled `title`, as its Cancel button does.
void CancelToolkitDialog(const char* title) {
  static const ToolkitCalls gtk;
  if (!gtk.dialogType || !gtk.isA || !gtk.respond) return;
  for (void* w : gtk.Titled(title))
    if (gtk.isA(w, gtk.dialogType())) gtk.respond(w, -6);  // GTK_RESPONSE_CANCEL
}

// What the toolkit shows of the dialog titled `title`: the kind of widget with the keyboard (and an
// entry's text), and every shown top-level window (a completion list or search box is one), for
// a case that went wrong to say where the keys went.
std::string ToolkitState(const char* title) {
  static const ToolkitCalls gtk;
  const auto focus = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_window_get_focus"));
  const auto typeName = reinterpret_cast<const char* (*)(unsigned long)>(dlsym(RTLD_DEFAULT, "g_type_name"));
  const auto entryType = reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "gtk_entry_get_type"));
  const auto entryText = reinterpret_cast<const char* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_entry_get_text"));
  const auto visible = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
  if (!focus || !typeName || !entryType || !entryText || !visible || !gtk.isA || !gtk.toplevels) return "-";
  // A GObject begins with its class, and the class with its type.
  const auto kind = [&](void* object) { return std::string(typeName(**static_cast<unsigned long**>(object))); };
  std::string out;
  for (void* w : gtk.Titled(title)) {
    void* f = focus(w);
    out += "keyboard in " + (f ? kind(f) : std::string("nothing"));
    if (f && gtk.isA(f, entryType())) out += " holding \"" + std::string(entryText(f)) + "\"";
    out += "; ";
  }
  out += "shown:";
  ToolkitCalls::List* all = gtk.toplevels();
  for (ToolkitCalls::List* l = all; l; l = l->next)
    if (visible(l->data)) {
      const char* t = gtk.windowTitle(l->data);
      out += " " + kind(l->data) + (t ? " \"" + std::string(t) + "\"" : std::string());
    }
  gtk.freeList(all);
  return out;
}

// The folder chooser as a user drives it: it opens on the document's folder (accepted at once it
// takes that folder) and takes a folder whose path is typed, with or without a closing slash, on
// one Enter or one press of Open (its mnemonic, Alt+O). The GTK chooser goes into a typed folder
// ending in a slash as soon as its look-up of the path finishes, and answered with the folder it
// was showing when accepted before then.
std::wstring g_startFolder;
TEST(ModalGui, FolderChooserOpensOnTheDocumentFolderAndTakesATypedPath) {
  setenv("GSETTINGS_BACKEND", "memory", 1);  // the chooser keeps its settings to itself
  lwtest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "document");
  std::filesystem::create_directories(dir.path() / "output");
  std::filesystem::create_directories(dir.path() / "other folder");
  // A folder that begins as a typed one does, so that the chooser offers its list of completions
  // while the path is typed.
  std::filesystem::create_directories(dir.path() / "other folder 2");
  g_startFolder = (dir.path() / "document").wstring();
  lwmfc::SetDialogStartFolderHook([] { return g_startFolder; });
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Publisher", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 700, 500)));
  ASSERT_TRUE(PumpUntil([&] { return frame->GetWxWindow()->IsShownOnScreen(); }, 20000));
  const std::string root = dir.path().string();
  const struct {
    std::string typed;  // nothing: accepted at once
    bool bOpen;         // Open (Alt+O) rather than Enter
    std::filesystem::path chosen;
  } cases[] = {
      {"", false, dir.path() / "document"},
      {"", true, dir.path() / "document"},
      {root + "/output/", false, dir.path() / "output"},
      {root + "/output", false, dir.path() / "output"},
      {root + "/other folder/", true, dir.path() / "other folder"},
      {root + "/document/../output/", false, dir.path() / "output"},
  };
  constexpr char kTitle[] = "Please select a folder";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + (c.bOpen ? " + Open" : " + Enter"));
    bool bSeen = false, bFocused = false, bTaken = true;
    std::string state;
    Later(100, [&] {
      // Ended: the toolkit hid it. The window system's view would lag here, where the event loop
      // runs inside this callback (it stayed on screen for 30 s once, under load, with the right
      // folder chosen).
      const auto closed = [&] { return !ToolkitShows(kTitle); };
      bSeen = PumpUntil([&] { return LookAt(kTitle).bFound; }, 30000);
      wxUIActionSimulator sim;
      if (bSeen) {
        // The pointer stays off the chooser, in the screen's far corner: the list of completions
        // of a typed path opens below the entry, and keys typed while it stood under the pointer
        // went to it and were lost (when other folders began as the typed path did).
        const wxSize screen = wxGetDisplaySize();
        sim.MouseMove(screen.x - 1, screen.y - 1);
        GiveKeyboard(kTitle);
        bFocused = PumpUntil([&] { return HasKeyboard(kTitle); }, 30000);
      }
      if (bFocused) {
        // Typed and accepted in one go, as a user who knows the path does: the key is taken once
        // the chooser has read every character before it, whatever its look-up of the path does.
        if (!c.typed.empty()) sim.Text(c.typed.c_str());
        if (c.bOpen)
          sim.Char('o', wxMOD_ALT);
        else
          sim.Char(WXK_RETURN);
        bTaken = PumpUntil(closed, 30000);
        if (!bTaken) {
          state = ToolkitState(kTitle);
          sim.Char(WXK_ESCAPE);
        }
      }
      // A chooser that is still open is cancelled through the toolkit, so the case ends and fails
      // with what went wrong rather than waiting for ever.
      if (!bSeen || !PumpUntil(closed, bFocused ? 10000 : 0)) CancelToolkitDialog(kTitle);
    });
    wchar_t name[MAX_PATH] = L"";
    BROWSEINFOW bi{};
    bi.hwndOwner = frame->GetSafeHwnd();
    bi.pszDisplayName = name;
    bi.lpszTitle = L"Please select a folder";
    bi.ulFlags = 0x50;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&bi);
    // The next case looks for its chooser on the screen: this one leaves it first.
    EXPECT_TRUE(PumpUntil([&] { return !LookAt(kTitle).bFound; }, 30000)) << "the chooser stayed on the screen";
    EXPECT_TRUE(bSeen) << "the chooser never showed";
    EXPECT_TRUE(bFocused) << "the chooser never had the keyboard";
    EXPECT_TRUE(bTaken) << "the chooser did not end on the typed keys (" << state << ")";
    ASSERT_NE(item, nullptr) << "nothing was chosen";
    wchar_t path[MAX_PATH] = L"";
    EXPECT_TRUE(SHGetPathFromIDListW(item, path));
    ILFree(item);
    EXPECT_EQ(std::filesystem::path(path), c.chosen);
    EXPECT_EQ(std::filesystem::path(name), c.chosen.filename());
  }
  lwmfc::SetDialogStartFolderHook(nullptr);
  frame->DestroyWindow();
  delete frame;
  PumpUntil([] { return false; }, 100);
}

// Asks the window to close, as a window manager does when its title bar's close button is pressed.
void RequestClose(Window id) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, id, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
}

// The real box the layer shows, driven with real keys and a real close request: Escape and the
// close button take Cancel where the box has one, No in a question without Cancel (never Yes),
// OK in a box with only OK; Enter presses the default button, which MB_DEFBUTTON2 makes the
// second one.
TEST(ModalGui, MessageBoxEscapeAndCloseButtonNeverAnswerYesEnterTakesTheDefault) {
  const lwmfc::PFN_MESSAGEBOXHOOK saved = lwmfc::GetMessageBoxHook();
  lwmfc::SetMessageBoxHook(nullptr);
  auto* pFrame = new CFrameWnd;
  ASSERT_TRUE(pFrame->Create(nullptr, L"Box owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
  ASSERT_TRUE(PumpUntil([&] { return pFrame->GetWxWindow()->IsShownOnScreen(); }, 20000));
  enum Action { escape, closeButton, enter };
  const struct {
    const char* kind;
    UINT type;
    Action action;
    int want;
  } cases[] = {
      {"OK", MB_OK, escape, IDOK},
      {"OK", MB_OK, closeButton, IDOK},
      {"OK", MB_OK, enter, IDOK},
      {"OK, second default", MB_OK | MB_DEFBUTTON2, enter, IDOK},
      {"OK/Cancel", MB_OKCANCEL, escape, IDCANCEL},
      {"OK/Cancel", MB_OKCANCEL, closeButton, IDCANCEL},
      {"OK/Cancel", MB_OKCANCEL, enter, IDOK},
      {"OK/Cancel, Cancel default", MB_OKCANCEL | MB_DEFBUTTON2, enter, IDCANCEL},
      {"Yes/No", MB_YESNO, escape, IDNO},
      {"Yes/No", MB_YESNO, closeButton, IDNO},
      {"Yes/No", MB_YESNO, enter, IDYES},
      {"Yes/No, No default", MB_YESNO | MB_DEFBUTTON2, escape, IDNO},
      {"Yes/No, No default", MB_YESNO | MB_DEFBUTTON2, closeButton, IDNO},
      {"Yes/No, No default", MB_YESNO | MB_DEFBUTTON2, enter, IDNO},
      {"Yes/No/Cancel", MB_YESNOCANCEL, escape, IDCANCEL},
      {"Yes/No/Cancel", MB_YESNOCANCEL, closeButton, IDCANCEL},
      {"Yes/No/Cancel", MB_YESNOCANCEL, enter, IDYES},
      {"Yes/No/Cancel, No default", MB_YESNOCANCEL | MB_DEFBUTTON2, enter, IDNO},
      {"Retry/Cancel", MB_RETRYCANCEL, escape, IDCANCEL},
      {"Retry/Cancel", MB_RETRYCANCEL, closeButton, IDCANCEL},
      {"Retry/Cancel", MB_RETRYCANCEL, enter, IDRETRY},
      {"Retry/Cancel, Cancel default", MB_RETRYCANCEL | MB_DEFBUTTON2, enter, IDCANCEL},
  };
  int n = 0;
  for (const auto& c : cases) {
    const char* actionName = c.action == escape ? "Escape" : c.action == closeButton ? "close button" : "Enter";
    SCOPED_TRACE(std::string(c.kind) + " + " + actionName);
    // Each box has a title of its own, so that the one looked for is never the last one leaving.
    const std::string title = "Box " + std::to_string(++n);
    bool bSeen = false, bFocused = false, bEnded = false;
    wxString firstLabel;
    Later(0, [&] {
      wxDialog* box = nullptr;
      const auto find = [&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (auto* dlg = dynamic_cast<wxDialog*>(w); dlg && dlg->IsModal() && dlg->GetTitle() == title) box = dlg;
        return box != nullptr;
      };
      bSeen = PumpUntil([&] { return find() && LookAt(title).bFound; }, 30000);
      if (!bSeen) {
        if (box) box->EndModal(wxID_ABORT);
        return;
      }
      if (auto* first = wxDynamicCast(box->FindWindow(wxID_OK), wxButton)) firstLabel = first->GetLabelText();
      GiveKeyboard(title);
      bFocused = PumpUntil([&] { return HasKeyboard(title.c_str()); }, 30000);
      wxUIActionSimulator sim;
      if (c.action == closeButton)
        RequestClose(XWindowTitled(title));
      else
        sim.Char(c.action == escape ? WXK_ESCAPE : WXK_RETURN);
      bEnded = PumpUntil([&] { return !box->IsModal(); }, 30000);
      // A box still open is ended here, so that the case fails rather than waits for ever.
      if (!bEnded) box->EndModal(wxID_ABORT);
    });
    const int nAnswer = pFrame->MessageBox(L"Replace the file?", CString(title.c_str()), c.type | MB_ICONQUESTION);
    ASSERT_TRUE(bSeen) << "the box never showed";
    EXPECT_TRUE(bFocused) << "the box never had the keyboard";
    EXPECT_TRUE(bEnded) << "the box stayed open";
    EXPECT_EQ(nAnswer, c.want);
    // The button that answers Retry says so.
    if ((c.type & MB_TYPEMASK) == MB_RETRYCANCEL) EXPECT_EQ(firstLabel, wxString("Retry"));
    ASSERT_TRUE(PumpUntil([&] { return !LookAt(title).bFound; }, 30000)) << "the box stayed on the screen";
  }
  pFrame->DestroyWindow();
  delete pFrame;
  PumpUntil([] { return false; }, 100);
  lwmfc::SetMessageBoxHook(saved);
}

}  // namespace
