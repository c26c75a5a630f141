// What the Print page's window tests share: a photograph of a window, the text of a control,
// the Print page over a document of its own, and a command's output.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include <cairo.h>

// The toolkit's headers before the program's (which name some of the C library's characters
// functions again).
#include <wx/filename.h>
#include <wx/window.h>

#include "GuiTestHarness.h"

#include <afxwin.h>

#include <BackstagePagePrint.h>

#include "PrintTestKit.h"

namespace {

// The window drawn by the toolkit into an image, written as a PNG under the screenshots folder.
bool Photograph(CWnd* p, const std::string& name) {
  wxWindow* w = p->GetWxWindow();
  w->Refresh();
  w->Update();
  guitest::PumpUntil([] { return false; }, 300);
  using PFN_DRAW = void (*)(void*, cairo_t*);
  static auto draw = reinterpret_cast<PFN_DRAW>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
  if (!draw || !w->GetHandle()) return false;
  const wxSize size = w->GetSize();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_paint(cr);
  draw(w->GetHandle(), cr);
  cairo_destroy(cr);
  wxFileName::Mkdir(LW_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const std::string path = std::string(LW_SCREENSHOT_DIR) + "/" + name + ".png";
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

CString Text(CWnd* page, int id) {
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

std::string RunText(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace
