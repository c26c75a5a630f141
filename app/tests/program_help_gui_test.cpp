// The program's help through its real entry under Xvfb, driven by real keys and clicks: the help
// commands show enabled; F1 opens the help window on its contents (photographed in each theme,
// its page and contents tree at 4.5:1); Shift+F1 turns the pointer into a question mark and the
// next click on a ribbon command opens that command's entry without carrying the command out;
// Escape leaves context help without opening anything, and clicks carry commands out again; the
// frame's hit test gives each ribbon command its own help context.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include <lwstr.h>

#include <QorpControls.h>
#include <QorpRibbon.h>

#include <winfile.h>

#include "HelpBook.h"
#include "LeafwrightApp.h"
#include "LeafwrightDoc.h"
#include "LeafwrightView.h"
#include "MainFrame.h"
#include "ProgramHarness.h"
#include "ShellIds.h"

namespace fs = std::filesystem;

namespace {

using programharness::Check;
using programharness::InkContrast;

const struct {
  UINT theme;
  const char* name;
} kThemes[] = {{ID_THEME_OFFICE2010_BLUE, "blue"}, {ID_THEME_OFFICE2010_SILVER, "silver"}, {ID_THEME_OFFICE2010_BLACK, "black"}};

class CScriptedApp : public CLeafwrightApp {
 public:
  int step = 0;
  int theme = 0;
  programharness::Wait wait;
  programharness::Photo photo;
  Vectorloom::CDefaultTool* toolBefore = nullptr;

  CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
  CLeafwrightView* View() { return Frame() ? Frame()->GetLeafwrightView() : nullptr; }
  lwmfc::HelpWindowInfo Help() { return lwmfc::GetHelpWindowInfo(); }
  bool Shows(const char* page) {
    const lwmfc::HelpWindowInfo h = Help();
    return h.bShown && h.strPage == CString(lw::Utf8ToWide(page).c_str());
  }
  // The middle of a ribbon command on screen (the shown tab's, or the quick access bar's).
  bool CommandCentre(UINT id, CPoint& pt) {
    CQORPControl* c = Frame()->GetCommandBars()->FindControl(QORP_CONTROL_ERROR, static_cast<int>(id), TRUE, FALSE);
    CRect rc;
    if (!c || !Frame()->GetRibbonBar().GetControlScreenRect(c, rc)) return false;
    pt = rc.CenterPoint();
    return true;
  }
  // The pointer over the page view, the keyboard's focus in it.
  void PointAtView() {
    CRect rc;
    View()->GetWindowRect(&rc);
    wxUIActionSimulator().MouseMove(rc.CenterPoint().x, rc.CenterPoint().y);
    View()->SetFocus();
  }
  void Click(UINT id) {
    CPoint pt;
    Check(CommandCentre(id, pt), "the command " + std::to_string(id) + " is on screen");
    wxUIActionSimulator sim;
    sim.MouseMove(pt.x, pt.y);
    sim.MouseClick();
  }
  void Key(int key, int modifiers = wxMOD_NONE) { wxUIActionSimulator().Char(key, modifiers); }
  void ShowTheme(UINT id) {
    Frame()->OnSwitchTheme(id);
    Frame()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  // The help window's page and contents tree read at 4.5:1 in the photograph.
  void Measure(const std::string& what) {
    const lwmfc::HelpWindowInfo h = Help();
    for (const auto& [rc, part] : {std::pair{h.rcPage, "page"}, std::pair{h.rcContents, "contents tree"}}) {
      const double k = InkContrast(photo.Path(), rc);
      std::printf("%s, %s: %.2f:1\n", what.c_str(), part, k);
      Check(!rc.IsRectEmpty() && k >= 4.5, what + ": the " + part + " reads at 4.5:1");
    }
  }

  void Start() {
    // The program looked for its book beside itself first; this test program has none beside it
    // and takes the one the build wrote beside the program.
    Check(m_strHelpFilePath == CString(lw::Utf8ToWide(FindHelpBook(lw::NativePath(lw::ProgramFolder())).string()).c_str()),
          "start-up looks for the help book beside the program");
    m_strHelpFilePath = lw::Utf8ToWide(LW_HELP_BOOK).c_str();
    // The help commands show enabled: the frame answers them.
    for (UINT id : {ID_HELP_CMD, ID_CONTEXT_HELP_CMD, ID_HELP_FINDER_CMD, ID_DEFAULT_HELP_CMD}) {
      CCmdUI ui;
      ui.m_nID = id;
      ui.DoUpdate(Frame(), TRUE);
      Check(ui.m_bEnabled == TRUE, "the help command " + std::to_string(id) + " shows enabled");
    }
    // Every ribbon command of the Home tab answers the hit test with its own help context; the
    // page view has none.
    for (UINT id : {UINT(ID_EDIT_CUT), UINT(ID_EDIT_COPY), ID_TOOL_ADD_TEXT, ID_FONT_BOLD, ID_FILL_NEEDED, UINT(ID_FILE_NEW),
                    UINT(ID_APP_ABOUT)}) {
      CPoint pt;
      if (!CommandCentre(id, pt)) {
        Check(false, "the command " + std::to_string(id) + " is on screen");
        continue;
      }
      Check(Frame()->HelpContextAt(pt) == HID_BASE_COMMAND + id, "the hit test finds command " + std::to_string(id));
    }
    CRect view;
    View()->GetWindowRect(&view);
    Check(Frame()->HelpContextAt(view.CenterPoint()) == 0, "the page view has no help context");
  }

  BOOL OnIdle(LONG lCount) override {
    CLeafwrightApp::OnIdle(lCount);
    if (!Frame() || !View() || !Frame()->IsWindowVisible()) return TRUE;
    // The simulated keys and clicks wait for the toolkit to take them, running idle time meanwhile:
    // the script does not step again from inside itself.
    if (inScript) return TRUE;
    inScript = true;
    Step();
    inScript = false;
    return TRUE;
  }

  bool inScript = false;
  void Step() {
    switch (step) {
      case 0:
        if (CPoint pt; !wait.For(CommandCentre(ID_TOOL_ADD_TEXT, pt), "the ribbon shows")) return;
        Start();
        ShowTheme(kThemes[theme].theme);
        PointAtView();
        Key(WXK_F1);
        photo.BeginWait();
        ++step;
        break;
      case 1: {  // F1: the contents, photographed in the theme
        const std::string shot = std::string("help-contents-") + kThemes[theme].name + ".png";
        if (!photo.Of(Shows("index.html") && Help().nContentsItems > 0 && !Help().rcPage.IsRectEmpty(),
                      "F1 opens the help on its contents", shot))
          return;
        Check(Shows("index.html"), "F1 shows the contents page");
        Check(Help().nContentsItems > 50, "the contents tree lists the commands");
        Measure(shot);
        WinHelp(0, HELP_QUIT);
        Check(!Help().bShown, "the help window closes");
        if (++theme < 3) {
          ShowTheme(kThemes[theme].theme);
          PointAtView();
          Key(WXK_F1);
          photo.BeginWait();
          return;
        }
        // Shift+F1, then a click on "Add Text": its entry, and the tool stays as it was.
        PointAtView();
        Key(WXK_F1, wxMOD_SHIFT);
        wait.Begin();
        ++step;
        break;
      }
      case 2:
        if (!wait.For(Frame()->IsInHelpMode(), "Shift+F1 enters context help")) return;
        toolBefore = View()->GetEditingTool();
        Click(ID_TOOL_ADD_TEXT);
        photo.BeginWait();
        ++step;
        break;
      case 3: {
        const std::string shot = "help-entry-add-text-black.png";
        if (!photo.Of(Shows(HelpCommandPageName(ID_TOOL_ADD_TEXT).c_str()), "the click opens the command's entry", shot))
          return;
        Check(Shows(HelpCommandPageName(ID_TOOL_ADD_TEXT).c_str()), "the entry of Add Text shows");
        Check(!Frame()->IsInHelpMode(), "the click ends context help");
        Check(View()->GetEditingTool() == toolBefore, "the command was not carried out");
        Measure(shot);
        WinHelp(0, HELP_QUIT);
        // Shift+F1, then Escape: nothing opens.
        PointAtView();
        Key(WXK_F1, wxMOD_SHIFT);
        wait.Begin();
        ++step;
        break;
      }
      case 4:
        if (!wait.For(Frame()->IsInHelpMode(), "Shift+F1 enters context help again")) return;
        Key(WXK_ESCAPE);
        wait.Begin();
        ++step;
        break;
      case 5:
        if (!wait.For(!Frame()->IsInHelpMode(), "Escape leaves context help")) return;
        Check(!Help().bShown, "Escape opens no help");
        // Clicks carry commands out again.
        Click(ID_TOOL_ADD_TEXT);
        wait.Begin();
        ++step;
        break;
      case 6:
        if (!wait.For(View()->GetEditingTool() != toolBefore, "after context help a click carries the command out"))
          return;
        Check(!Help().bShown, "the click opens no help");
        Frame()->PostMessage(WM_CLOSE);
        ++step;
        break;
      default:
        break;
    }
    return;
  }

  static std::string HelpCommandPageName(UINT id) { return "cmd_" + std::to_string(id) + ".html"; }
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  programharness::Environment env;
  CScriptedApp app;
  return programharness::RunProgram(argv[0]);
}
