// The keyboard after the File view, through the program's real entry under Xvfb, driven by real
// keys and clicks (events through the window system): the page view has the keyboard from the
// start (Page Down works before any click) and after a click into it; the File button opens the
// File view, which is left with Esc or with its back arrow;
// then a key of the page view (Page Down turns to the next page of a four-page document) and the
// frame's keys (Ctrl+O asks for a file, F1 opens the help) work at once, without a click into the
// page first. With --window-manager the display gets a window manager first (as on a desktop).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <wx/uiaction.h>

#include <lwstr.h>

#include <QorpRibbon.h>
#include <QorpRibbonBackstage.h>

#include <afxdlgs.h>

#include "LeafwrightApp.h"
#include "LeafwrightDoc.h"
#include "LeafwrightView.h"
#include "MainFrame.h"
#include "PdfFixtures.h"
#include "ProgramHarness.h"

namespace fs = std::filesystem;

namespace {

using programharness::Check;

constexpr UINT kZoom25 = 32869;  // the page fits the window: Page Down turns the page

// The file dialogs the program asked for (each answered as cancelled).
int g_fileDialogs = 0;
BOOL CancelFileDialog(lwmfc::FileDialogRequest&) {
  ++g_fileDialogs;
  return FALSE;
}

// How the File view is left (None: not opened, the program just started), and which key is
// tried after it.
enum class Leave { None, Escape, BackArrow };
enum class Probe { PageDown, CtrlO, F1 };
struct Round {
  Leave leave;
  Probe probe;
  const char* name;
};
const Round kRounds[] = {
    {Leave::None, Probe::PageDown, "at the start, Page Down"},
    {Leave::Escape, Probe::PageDown, "Esc, then Page Down"},
    {Leave::Escape, Probe::CtrlO, "Esc, then Ctrl+O"},
    {Leave::Escape, Probe::F1, "Esc, then F1"},
    {Leave::BackArrow, Probe::PageDown, "back arrow, then Page Down"},
    {Leave::BackArrow, Probe::CtrlO, "back arrow, then Ctrl+O"},
    {Leave::BackArrow, Probe::F1, "back arrow, then F1"},
};

class CScriptedApp : public CLeafwrightApp {
 public:
  fs::path dir;
  int round = 0;
  int phase = 0;
  int pageBefore = 0;
  int dialogsBefore = 0;
  programharness::Wait wait;
  bool inScript = false;

  CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
  CLeafwrightDoc* Doc() { return Frame() ? dynamic_cast<CLeafwrightDoc*>(Frame()->GetActiveDocument()) : nullptr; }
  CLeafwrightView* View() { return Frame() ? Frame()->GetLeafwrightView() : nullptr; }
  CQORPBackstageView& Backstage() { return Frame()->GetBackstageView(); }
  bool HelpShown() { return lwmfc::GetHelpWindowInfo().bShown != FALSE; }

  static void ClickAt(const CPoint& pt) {
    wxUIActionSimulator sim;
    sim.MouseMove(pt.x, pt.y);
    sim.MouseClick();
  }
  // A click into the page view, beside the page (the grey margin), as a user gives it the keyboard.
  void ClickIntoView() {
    CRect rc;
    View()->GetWindowRect(&rc);
    ClickAt(CPoint(rc.left + 12, rc.bottom - 12));
  }
  void ClickFileButton() {
    CRect rc;
    Check(Frame()->GetRibbonBar().GetSystemButton() &&
              Frame()->GetRibbonBar().GetControlScreenRect(Frame()->GetRibbonBar().GetSystemButton(), rc),
          "the File button is on screen");
    ClickAt(rc.CenterPoint());
  }
  void ClickBackArrow() {
    CRect rc = Backstage().GetBackRect();
    Backstage().ClientToScreen(&rc);
    ClickAt(rc.CenterPoint());
  }
  static void Key(int key, int modifiers = wxMOD_NONE) { wxUIActionSimulator().Char(key, modifiers); }

  BOOL OnIdle(LONG lCount) override {
    CLeafwrightApp::OnIdle(lCount);
    if (!Frame() || !Doc() || !View() || !Frame()->IsWindowVisible()) return TRUE;
    // The simulated keys and clicks wait for the toolkit to take them, running idle time meanwhile:
    // the script does not step again from inside itself.
    if (inScript) return TRUE;
    inScript = true;
    Step();
    inScript = false;
    return TRUE;
  }

  void Step() {
    if (round >= static_cast<int>(std::size(kRounds))) {
      if (phase == 0) Frame()->PostMessage(WM_CLOSE);
      phase = 1;
      return;
    }
    const Round& r = kRounds[round];
    const std::string what = r.name;
    switch (phase) {
      case 0:  // The document at a zoom where a page fits; a click into the page view.
        if (round == 0) {
          Check(Doc()->GetPagesCount() == 4, "the four-page PDF is open");
          m_strHelpFilePath = lw::Utf8ToWide(LW_HELP_BOOK).c_str();  // the book the build wrote
          Frame()->SendMessage(WM_COMMAND, kZoom25);
        }
        if (r.probe == Probe::PageDown && View()->GetPageIndex() == Doc()->GetPagesCount() - 1)
          View()->GoToPage(0);
        wait.Begin();
        if (r.leave == Leave::None) {
          phase = 3;  // no click: the view has the keyboard from the start
          break;
        }
        ClickIntoView();
        ++phase;
        break;
      case 1:
        if (!wait.For(CWnd::GetFocus() == View(), (what + ": the click gives the page view the keyboard").c_str()))
          return;
        ClickFileButton();
        wait.Begin();
        ++phase;
        break;
      case 2:
        if (!wait.For(Backstage().IsBackstageVisible(), (what + ": the File button opens the File view").c_str()))
          return;
        if (r.leave == Leave::Escape)
          Key(WXK_ESCAPE);
        else
          ClickBackArrow();
        wait.Begin();
        ++phase;
        break;
      case 3:
        if (!wait.For(!Backstage().IsBackstageVisible(), (what + ": the File view closes").c_str())) return;
        // No click into the page: the key goes where the keyboard is now.
        pageBefore = View()->GetPageIndex();
        dialogsBefore = g_fileDialogs;
        if (r.probe == Probe::PageDown)
          Key(WXK_PAGEDOWN);
        else if (r.probe == Probe::CtrlO)
          Key('o', wxMOD_CONTROL);
        else
          Key(WXK_F1);
        wait.Begin();
        ++phase;
        break;
      case 4: {
        bool done = false;
        if (r.probe == Probe::PageDown)
          done = View()->GetPageIndex() == pageBefore + 1;
        else if (r.probe == Probe::CtrlO)
          done = g_fileDialogs == dialogsBefore + 1;
        else
          done = HelpShown();
        if (!wait.For(done, (what + ": the key is carried out").c_str())) return;
        if (HelpShown()) WinHelp(0, HELP_QUIT);
        Check(!Backstage().IsBackstageVisible(), what + ": the File view stays closed");
        ++round;
        phase = 0;
        break;
      }
      default:
        break;
    }
  }

  int ExitInstance() override {
    CLeafwrightApp::ExitInstance();
    Check(round == static_cast<int>(std::size(kRounds)), "every round ran");
    return programharness::Failures() == 0 ? 0 : 3;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool withWindowManager = argc > 1 && std::strcmp(argv[1], "--window-manager") == 0;
  programharness::Environment env;
  programharness::WindowManager wm(withWindowManager);
  Check(!withWindowManager || wm.Managing(), "the window manager manages the display's windows");
  const fs::path pdf = env.files() / "four.pdf";
  // Made before the toolkit starts: the maker resets cairo's caches, which live windows use.
  lwtest::WriteFileBytes(pdf, lwtest::MakeCairoPdf(4));
  lwmfc::SetFileDialogRequestHook(&CancelFileDialog);
  CScriptedApp app;
  app.dir = env.files();
  return programharness::RunProgram(argv[0], {pdf.string()});
}
