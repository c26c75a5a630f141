// Under Xvfb: WinHelp over a small book written by the test (contents, an entry by its help
// context, the contents for an unknown one, the index, closing), a missing book told in a message
// box, and the frame's context-help mode driven by real clicks and keys: a left click picks the
// help context of what lies under it (and reaches no window), Escape and a right click leave the
// mode without help.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <lwstr.h>

#include <afxwin.h>

#include "GuiTestHarness.h"
#include "TestSupport.h"

using namespace guitest;
namespace fs = std::filesystem;

namespace {

// A window whose left half is command 42 for context help; it counts the clicks it gets.
class CHelpProbe : public CWnd {
 public:
  int clicks = 0;
  afx_msg void OnLButtonDown(UINT, CPoint) { ++clicks; }
  afx_msg LRESULT OnHelpHitTest(WPARAM, LPARAM lParam) {
    CRect rc;
    GetClientRect(&rc);
    return static_cast<short>(LOWORD(lParam)) < rc.Width() / 2 ? HID_BASE_COMMAND + 42 : 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHelpProbe, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_HELPHITTEST, &CHelpProbe::OnHelpHitTest)
END_MESSAGE_MAP()

std::vector<std::wstring> g_boxes;
int RecordBox(const wchar_t* text, const wchar_t*, UINT) {
  g_boxes.emplace_back(text);
  return IDOK;
}

class HelpGui : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBook();
    app.m_strHelpFilePath = lw::Utf8ToWide((book.path() / "Test.hhp").string()).c_str();
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, L"Help", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    probe = new CHelpProbe;
    ASSERT_TRUE(probe->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame, 1001));
    ASSERT_TRUE(PumpUntil([&] { return probe->GetWxWindow()->IsShownOnScreen(); }));
    PumpUntil([] { return false; }, 100);
  }
  void TearDown() override {
    app.WinHelp(0, HELP_QUIT);
    frame->DestroyWindow();
    PumpUntil([] { return false; }, 20);
    delete probe;
    delete frame;
  }
  void WriteBook() {
    auto page = [&](const char* name, const char* title) {
      std::ofstream(book.path() / name) << "<html><head><title>" << title << "</title></head><body><h2>" << title
                                        << "</h2></body></html>\n";
    };
    page("index.html", "Contents");
    page("seven.html", "Seven");
    page("cmd42.html", "Forty-two");
    std::ofstream(book.path() / "Test.hhc")
        << "<html><body><ul>\n"
           "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Seven\"><param name=\"Local\" "
           "value=\"seven.html\"><param name=\"ID\" value=\"65543\"></object>\n"
           "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Forty-two\"><param name=\"Local\" "
           "value=\"cmd42.html\"><param name=\"ID\" value=\"65578\"></object>\n"
           "</ul></body></html>\n";
    // Index entries in no order, numbers among them.
    std::ofstream hhk(book.path() / "Test.hhk");
    hhk << "<html><body><ul>\n";
    for (const char* name : {"150 %", "12.5 %", "Zoom", "125 %", "16.7 %", "apple", "Page 10", "Page 9"})
      hhk << "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" << name
          << "\"><param name=\"Local\" value=\"seven.html\"></object>\n";
    hhk << "</ul></body></html>\n";
    hhk.close();
    std::ofstream(book.path() / "Test.hhp") << "[OPTIONS]\nContents file=Test.hhc\nIndex file=Test.hhk\n"
                                               "Default topic=index.html\nTitle=Test Help\n";
  }
  bool Shows(const wchar_t* page) {
    return PumpUntil([&] {
      const lwmfc::HelpWindowInfo h = lwmfc::GetHelpWindowInfo();
      return h.bShown && h.strPage == page;
    });
  }
  CPoint InProbe(int x, int y) {
    CPoint pt(x, y);
    probe->ClientToScreen(&pt);
    return pt;
  }
  void ClickAt(CPoint pt, bool right = false) {
    wxUIActionSimulator sim;
    sim.MouseMove(pt.x, pt.y);
    sim.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
  }

  lwtest::TempDir book;
  CWinApp app{L"HelpTest"};
  CFrameWnd* frame = nullptr;
  CHelpProbe* probe = nullptr;
};

TEST_F(HelpGui, WinHelpShowsTheContentsAnEntryByContextAndTheIndex) {
  app.WinHelp(0, HELP_FINDER);
  EXPECT_TRUE(Shows(L"index.html")) << "the contents: the book's first page";
  const struct {
    DWORD_PTR context;
    const wchar_t* page;
  } cases[] = {
      {HID_BASE_COMMAND + 7, L"seven.html"},
      {HID_BASE_COMMAND + 42, L"cmd42.html"},
      {HID_BASE_COMMAND + 9999, L"index.html"},  // no entry: the contents
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    app.WinHelp(c.context, HELP_CONTEXT);
    EXPECT_TRUE(Shows(c.page));
  }
  app.WinHelp(0, HELP_INDEX);
  EXPECT_TRUE(lwmfc::GetHelpWindowInfo().bShown);
  app.WinHelp(0, HELP_QUIT);
  EXPECT_FALSE(lwmfc::GetHelpWindowInfo().bShown);
}

// The strings of the list box under `w` that holds `entry`; empty when there is none.
std::vector<wxString> ListHolding(wxWindow* w, const wxString& entry) {
  if (auto* list = dynamic_cast<wxListBox*>(w); list && list->FindString(entry, true) != wxNOT_FOUND) {
    std::vector<wxString> items;
    for (unsigned i = 0; i < list->GetCount(); ++i) items.push_back(list->GetString(i).Strip(wxString::both));
    return items;
  }
  for (wxWindow* child : w->GetChildren())
    if (auto items = ListHolding(child, entry); !items.empty()) return items;
  return {};
}

// The index lists its entries as a reader orders them: numbers by their value, letters without
// regard to case (the toolkit sorts them as text: "125 %" before "16.7 %").
TEST_F(HelpGui, TheIndexOrdersNumbersByTheirValue) {
  app.WinHelp(0, HELP_INDEX);
  ASSERT_TRUE(PumpUntil([] { return lwmfc::GetHelpWindowInfo().bShown == TRUE; }));
  std::vector<wxString> shown;
  PumpUntil([&] {
    for (wxWindow* top : wxTopLevelWindows)
      if (auto items = ListHolding(top, "Zoom"); !items.empty()) shown = items;
    return !shown.empty();
  });
  const std::vector<wxString> expected = {"12.5 %", "16.7 %", "125 %", "150 %", "apple", "Page 9", "Page 10", "Zoom"};
  EXPECT_EQ(shown, expected);
}

TEST_F(HelpGui, AMissingBookIsToldInAMessageBox) {
  app.m_strHelpFilePath = lw::Utf8ToWide((book.path() / "none" / "Test.hhp").string()).c_str();
  g_boxes.clear();
  lwmfc::PFN_MESSAGEBOXHOOK old = lwmfc::GetMessageBoxHook();
  lwmfc::SetMessageBoxHook(&RecordBox);
  frame->OnHelp();
  lwmfc::SetMessageBoxHook(old);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find(L"none"), std::wstring::npos) << "the box names the book";
  EXPECT_FALSE(lwmfc::GetHelpWindowInfo().bShown);
}

TEST_F(HelpGui, ContextHelpPicksWhatIsClickedWithoutClickingIt) {
  EXPECT_EQ(frame->HelpContextAt(InProbe(50, 50)), HID_BASE_COMMAND + 42);
  EXPECT_EQ(frame->HelpContextAt(InProbe(350, 50)), 0u) << "the probe's right half has none";
  frame->OnContextHelp();
  EXPECT_TRUE(frame->IsInHelpMode());
  ClickAt(InProbe(50, 50));
  EXPECT_TRUE(Shows(L"cmd42.html"));
  EXPECT_FALSE(frame->IsInHelpMode());
  EXPECT_EQ(probe->clicks, 0) << "the click that picked reached no window";
  // Out of the mode, clicks reach the window again.
  ClickAt(InProbe(60, 60));
  EXPECT_TRUE(PumpUntil([&] { return probe->clicks == 1; }));
  // A click where nothing has a context opens the contents.
  app.WinHelp(0, HELP_QUIT);
  frame->OnContextHelp();
  ClickAt(InProbe(350, 50));
  EXPECT_TRUE(Shows(L"index.html"));
}

TEST_F(HelpGui, EscapeAndARightClickLeaveContextHelpWithoutHelp) {
  frame->OnContextHelp();
  probe->SetFocus();
  wxUIActionSimulator().MouseMove(InProbe(100, 100).x, InProbe(100, 100).y);
  wxUIActionSimulator().Char(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !frame->IsInHelpMode(); }));
  EXPECT_FALSE(lwmfc::GetHelpWindowInfo().bShown);
  frame->OnContextHelp();
  ClickAt(InProbe(50, 50), true);
  EXPECT_TRUE(PumpUntil([&] { return !frame->IsInHelpMode(); }));
  EXPECT_FALSE(lwmfc::GetHelpWindowInfo().bShown);
  EXPECT_EQ(probe->clicks, 0);
  // F1 in the mode does nothing; a frame that goes ends its mode.
  frame->OnContextHelp();
  frame->OnHelp();
  EXPECT_FALSE(lwmfc::GetHelpWindowInfo().bShown);
  frame->DestroyWindow();
  EXPECT_FALSE(frame->IsInHelpMode());
}

}  // namespace
