// What the Print page's window tests share: a photograph of a window, the text of a control,
// and the Print page over a document of its own.
#pragma once

#include <string>

// The toolkit's headers before the program's (which name some of the C library's characters
// functions again).
#include <wx/filename.h>
#include <wx/window.h>

#include "DialogPhoto.h"
#include "GuiTestHarness.h"

#include <afxwin.h>

#include <BackstagePagePrint.h>

#include "PrintTestKit.h"

namespace {

using dlgphoto::Photograph;

[[maybe_unused]] CString Text(CWnd* page, int id) {
  CString s;
  page->GetDlgItem(id)->GetWindowText(s);
  return s;
}

struct PrintPageFixture {
  FakeDoc fx;
  CWnd host;
  CBackstagePagePrint page;

  // A document of `pages` pages of 100 x 130 pixels.
  explicit PrintPageFixture(int pages = 9) : fx(std::vector<std::pair<float, float>>(static_cast<size_t>(pages), {100.0f, 130.0f})) {
    host.Create(nullptr, L"Print page", WS_VISIBLE, CRect(0, 0, 1000, 640), nullptr, 0);
    page.m_getDocument = [this] { return &fx.doc; };
    EXPECT_TRUE(page.Create(&host));
    page.MoveWindow(0, 0, 1000, 640);
    page.ShowWindow(SW_SHOW);
    page.OnSetActive();  // as the backstage view does when the page comes into view
  }
  ~PrintPageFixture() {
    page.OnKillActive();
    page.DestroyWindow();
    host.DestroyWindow();
  }
  // Waits until the preview placed `n` pages on the sheet in view.
  bool Placed(int n) {
    return guitest::PumpUntil([&] { return page.GetPreview().GetPlacedPages() >= n; }, 10000);
  }
};

}  // namespace
