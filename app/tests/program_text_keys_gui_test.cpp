// Caret keys typed on the keyboard while a text is edited, through the program's real entry under
// Xvfb: the text tool takes every key while it is active, so End moves the caret to the end of its
// row and Home back to its start, and neither moves the page view (the view's scroll position
// stays where it was).
#include <cstdio>
#include <filesystem>
#include <string>

#include <wx/uiaction.h>

#include <lwstr.h>
#include <quirebook/DDrawTextObj.h>

#include "LeafwrightApp.h"
#include "LeafwrightDoc.h"
#include "LeafwrightView.h"
#include "MainFrame.h"
#include "PdfFixtures.h"
#include "ProgramHarness.h"
#include "ShellIds.h"

namespace fs = std::filesystem;
using Quirebook::CDDrawTextObj;

namespace {

using programharness::Check;

class CScriptedApp : public CLeafwrightApp {
 public:
  fs::path dir;
  int step = 0;
  CDDrawTextObj* text = nullptr;
  CPoint scroll;
  programharness::Wait wait;
  wxUIActionSimulator sim;

  CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
  CLeafwrightDoc* Doc() { return Frame() ? dynamic_cast<CLeafwrightDoc*>(Frame()->GetActiveDocument()) : nullptr; }
  CLeafwrightView* View() { return Frame() ? Frame()->GetLeafwrightView() : nullptr; }
  CEditingTextTool& Tool() { return CPublicationView::g_EditingTextTool; }

  CPoint Client(float x, float y) {
    const auto lp = View()->MapFromPic(Vectorloom::CQorVectorPoint<float>(x, y));
    const CPoint at = View()->GetDeviceScrollPosition();
    return CPoint(static_cast<long>(lp.x) - at.x, static_cast<long>(lp.y) - at.y);
  }

  BOOL OnIdle(LONG lCount) override {
    CLeafwrightApp::OnIdle(lCount);
    if (!Frame() || !Doc() || !View()) return TRUE;
    const int count = text ? static_cast<int>(text->GetArrayOfTextCharacters().size()) : 0;
    switch (step) {
      case 0: {
        Check(OpenDocumentFile(lw::Utf8ToWide((dir / "one.pdf").string()).c_str()) != nullptr, "the PDF opens");
        // A box of two rows near the top of a page taller than the view.
        Frame()->SendMessage(WM_COMMAND, ViewCmd::kInsertText);
        CLeafwrightView* view = View();
        view->OnLButtonDown(MK_LBUTTON, Client(100, 100));
        view->OnMouseMove(MK_LBUTTON, Client(600, 200));
        view->OnLButtonUp(0, Client(600, 200));
        text = Tool().GetEditingText();
        Check(text != nullptr, "Add Text makes a box being edited");
        if (!text) return FALSE;
        for (const wchar_t* p = L"First row\rSecond row"; *p; ++p) view->SendMessage(WM_CHAR, *p, 1);
        CRect client;
        View()->GetClientRect(&client);
        Check(View()->GetTotalSize().cy > client.Height(), "the page is taller than the view");
        Tool().SetCaretCode(0);
        View()->SetFocus();
        wait.Begin();
        ++step;
        break;
      }
      case 1:
        if (!wait.For(CWnd::GetFocus() == View(), "the view has the keyboard")) return TRUE;
        scroll = View()->GetDeviceScrollPosition();
        sim.Char(WXK_END);
        ++step;
        break;
      case 2:
        if (!wait.For(Tool().GetCaretIndex() == 9, "End goes to the end of the first row")) return TRUE;
        std::printf("after End: caret %d, view at %d,%d (was %d,%d)\n", Tool().GetCaretIndex(),
                    int(View()->GetDeviceScrollPosition().x), int(View()->GetDeviceScrollPosition().y), int(scroll.x),
                    int(scroll.y));
        Check(View()->GetDeviceScrollPosition() == scroll, "End leaves the view where it was");
        Check(Tool().GetEditingText() == text, "the text is still edited");
        sim.Char(WXK_DOWN);
        sim.Char(WXK_END);
        ++step;
        break;
      case 3:
        if (!wait.For(Tool().GetCaretIndex() == count, "End on the last row goes to the end of the text")) return TRUE;
        Check(View()->GetDeviceScrollPosition() == scroll, "End leaves the view where it was");
        sim.Char(WXK_HOME);
        ++step;
        break;
      case 4:
        if (!wait.For(Tool().GetCaretIndex() == 10, "Home goes to the start of the row")) return TRUE;
        Check(View()->GetDeviceScrollPosition() == scroll, "Home leaves the view where it was");
        Check(Chars() == L"First row\rSecond row", "the keys typed nothing");
        View()->UpdateEditingTool(nullptr);
        Doc()->SetModifiedFlag(FALSE);
        Frame()->PostMessage(WM_CLOSE);
        ++step;
        break;
      default:
        return FALSE;
    }
    return TRUE;
  }
  std::wstring Chars() const {
    std::wstring s;
    for (const auto& c : text->GetArrayOfTextCharacters()) s.push_back(static_cast<wchar_t>(c.GetCharacter()));
    return s;
  }
  int ExitInstance() override {
    CLeafwrightApp::ExitInstance();
    Check(step >= 5, "every step ran");
    Check(programharness::MessageBoxes().empty(), "no message box");
    return programharness::Failures() == 0 ? 0 : 3;
  }
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  programharness::Environment env;
  CScriptedApp app;
  app.dir = env.files();
  lwtest::WriteFileBytes(env.files() / "one.pdf", lwtest::MakeCairoPdf(1));
  return programharness::RunProgram(argv[0]);
}
