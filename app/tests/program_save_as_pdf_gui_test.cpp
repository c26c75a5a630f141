// Save As PDF from the File view, through the program's real entry under Xvfb, on a document read
// from X.pdf: the save dialog proposes "X (2).pdf" beside it, never X.pdf, and taking the proposal
// as it is writes the PDF there and leaves X.pdf alone; the next proposal is "X (3).pdf"; a path
// that leads to X.pdf another way (a symbolic link), replaced on the user's yes, is refused with
// the reason and X.pdf keeps its bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <afxdlgs.h>
#include <lwstr.h>

#include "LeafwrightApp.h"
#include "LeafwrightDoc.h"
#include "MainFrame.h"
#include "PdfFixtures.h"
#include "ProgramHarness.h"
#include "ShellIds.h"

namespace fs = std::filesystem;

namespace {

using programharness::Check;
using programharness::MessageBoxes;

// The save dialogs asked for, and the answer: the proposal taken as it is (empty), or a path.
std::vector<lwmfc::FileDialogRequest> g_asked;
std::wstring g_answer;

BOOL AnswerFileDialog(lwmfc::FileDialogRequest& req) {
  g_asked.push_back(req);
  // The proposal taken as it is: the dialog answers with its name in the folder it opened on.
  req.fileName = g_answer.empty() ? req.startFolder + L"/" + req.fileName : g_answer;
  return TRUE;
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CScriptedApp : public CLeafwrightApp {
 public:
  fs::path dir;
  std::string original;  // X.pdf's bytes
  int step = 0;
  bool done = false;  // the script reached its end
  programharness::Wait wait;

  CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
  CLeafwrightDoc* Doc() { return Frame() ? dynamic_cast<CLeafwrightDoc*>(Frame()->GetActiveDocument()) : nullptr; }
  CQORPBackstageView& Backstage() { return Frame()->GetBackstageView(); }
  std::wstring Path(const char* name) { return lw::Utf8ToWide((dir / name).string()); }
  int ItemIndex(int id) {
    for (int i = 0; i < Backstage().GetItemCount(); ++i)
      if (Backstage().GetItem(i)->GetID() == id) return i;
    return -1;
  }
  // Opens the File view with the File button, as its click does.
  void OpenBackstage() {
    Check(Frame()->GetRibbonBar().ExecuteControl(Frame()->GetRibbonBar().GetSystemButton()) != FALSE,
          "the File button acts");
    wait.Begin();
  }
  // Save As PDF from the File view, once it shows.
  bool SaveAsPdf() {
    if (!wait.For(Backstage().IsBackstageVisible(), "the File view shows")) return false;
    Check(Backstage().ClickItem(ItemIndex(ID_SAVE_AS_PDF)) != FALSE, "Save As PDF is clicked");
    wait.Begin();
    return true;
  }

  // Ends the script: the window closes (and with it the program).
  BOOL Close() {
    step = 100;
    Frame()->PostMessage(WM_CLOSE);
    return TRUE;
  }

  BOOL OnIdle(LONG lCount) override {
    CLeafwrightApp::OnIdle(lCount);
    if (!Frame() || !Doc()) return TRUE;
    const int current = step;
    ++step;
    switch (current) {
      case 0:
        lwmfc::SetFileDialogRequestHook(&AnswerFileDialog);
        Check(OpenDocumentFile(Path("X.pdf").c_str()) != nullptr, "X.pdf opens");
        Check(Doc()->GetPathName() == Path("X.pdf").c_str(), "the document is X.pdf");
        OpenBackstage();
        break;
      case 1:
        if (!SaveAsPdf()) return --step, TRUE;
        break;
      case 2: {
        if (!wait.For(!g_asked.empty(), "the save dialog is asked")) return --step, TRUE;
        if (g_asked.empty()) return Close();
        Check(g_asked.size() == 1, "the save dialog is asked once");
        Check(g_asked[0].kind == lwmfc::FileDialogRequest::saveFile, "a save dialog");
        Check(g_asked[0].fileName == L"X (2).pdf", "it proposes X (2).pdf, not X.pdf");
        Check(g_asked[0].startFolder == dir.wstring(), "beside the document");
        Check(Bytes(dir / "X (2).pdf").rfind("%PDF-", 0) == 0, "the PDF is written to X (2).pdf");
        Check(Bytes(dir / "X.pdf") == original, "X.pdf keeps its bytes");
        Check(MessageBoxes().empty(), "nothing is asked or told");
        g_answer = Path("link.pdf");
        programharness::MessageBoxAnswer() = IDYES;  // "link.pdf already exists ... replace it?"
        OpenBackstage();
        break;
      }
      case 3:
        if (!SaveAsPdf()) return --step, TRUE;
        break;
      case 4: {
        if (!wait.For(g_asked.size() >= 2, "the save dialog is asked again")) return --step, TRUE;
        if (g_asked.size() < 2) return Close();
        Check(g_asked.size() == 2, "the save dialog is asked once again");
        Check(g_asked[1].fileName == L"X (3).pdf", "X (2).pdf being taken, it proposes X (3).pdf");
        const std::vector<std::wstring> told = {
            L"link.pdf already exists.\nDo you want to replace it?",
            L"\"" + Path("link.pdf") +
                L"\" is the file this document was opened from. The PDF cannot be written over it: choose another "
                L"name."};
        Check(MessageBoxes() == told, "the replace question, then the refusal with its reason");
        Check(Bytes(dir / "X.pdf") == original, "X.pdf keeps its bytes");
        Check(fs::is_symlink(dir / "link.pdf"), "the link stays a link");
        done = true;
        return Close();
      }
      default:
        if (step == 400) Check(false, "the window closes");
        break;
    }
    return TRUE;
  }
  int ExitInstance() override {
    lwmfc::SetFileDialogRequestHook(nullptr);
    CLeafwrightApp::ExitInstance();
    Check(done, "every step ran");
    return programharness::Failures() == 0 ? 0 : 3;
  }
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  programharness::Environment env;
  CScriptedApp app;
  app.dir = fs::canonical(env.files());
  // Made before the toolkit starts: the maker resets cairo's caches, which live windows use.
  lwtest::WriteFileBytes(app.dir / "X.pdf", lwtest::MakeCairoPdf(2));
  app.original = Bytes(app.dir / "X.pdf");
  fs::create_symlink(app.dir / "X.pdf", app.dir / "link.pdf");
  return programharness::RunProgram(argv[0]);
}
