// A message box raised while the program starts, through the program's real entry under Xvfb:
// started with a folder on its command line, the program says it cannot open it in a box that
// sits centred on the main window (not at the screen's top left, over the ribbon). The box is
// found among the screen's windows as it is shown, measured where the X server has it, and
// answered.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <wx/dialog.h>

#include "LeafwrightApp.h"
#include "ProgramHarness.h"

namespace fs = std::filesystem;

namespace {

using programharness::Check;

// The few GTK calls the test needs, found at run time (the toolkit's headers are not used).
struct Gtk {
  using PFN_LIST = void* (*)();                       // gtk_window_list_toplevels: GList*
  using PFN_WIDGET = void* (*)(void*);                 // widget -> widget/window
  using PFN_BOOL = int (*)(void*);                     // gtk_widget_get_mapped
  using PFN_ORIGIN = int (*)(void*, int*, int*);       // gdk_window_get_origin
  using PFN_INT = int (*)(void*);                      // gdk_window_get_width/height
  using PFN_RESPONSE = void (*)(void*, int);           // gtk_dialog_response
  using PFN_TYPECHECK = int (*)(void*, unsigned long); // g_type_check_instance_is_a
  using PFN_TYPE = unsigned long (*)();                // gtk_dialog_get_type
  using PFN_FREE = void (*)(void*);                    // g_list_free
  PFN_LIST list = reinterpret_cast<PFN_LIST>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
  PFN_WIDGET transientFor = reinterpret_cast<PFN_WIDGET>(dlsym(RTLD_DEFAULT, "gtk_window_get_transient_for"));
  PFN_WIDGET window = reinterpret_cast<PFN_WIDGET>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  PFN_BOOL mapped = reinterpret_cast<PFN_BOOL>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  PFN_ORIGIN origin = reinterpret_cast<PFN_ORIGIN>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  PFN_INT width = reinterpret_cast<PFN_INT>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
  PFN_INT height = reinterpret_cast<PFN_INT>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
  PFN_RESPONSE response = reinterpret_cast<PFN_RESPONSE>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
  PFN_TYPECHECK isA = reinterpret_cast<PFN_TYPECHECK>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  PFN_TYPE dialogType = reinterpret_cast<PFN_TYPE>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_type"));
  PFN_FREE freeList = reinterpret_cast<PFN_FREE>(dlsym(RTLD_DEFAULT, "g_list_free"));
  bool ok() const {
    return list && transientFor && window && mapped && origin && width && height && response && isA && dialogType &&
           freeList;
  }
  // Where the X server has a widget's window.
  CRect Rect(void* widget) const {
    void* w = window(widget);
    if (!w) return CRect();
    int x = 0, y = 0;
    origin(w, &x, &y);
    return CRect(x, y, x + width(w), y + height(w));
  }
};

struct GList {
  void* data;
  GList* next;
  GList* prev;
};

class CScriptedApp : public CLeafwrightApp {
 public:
  bool seen = false;
  programharness::Wait wait{std::chrono::seconds(60)};

  BOOL OnIdle(LONG lCount) override {
    CLeafwrightApp::OnIdle(lCount);
    if (seen || !m_pMainWnd) return TRUE;
    static const Gtk gtk;
    Check(gtk.ok(), "the GTK calls are found");
    if (!gtk.ok()) return seen = true, FALSE;
    // The box: a shown window that belongs to another.
    void* box = nullptr;
    GList* all = static_cast<GList*>(gtk.list());
    for (GList* l = all; l; l = l->next)
      if (gtk.mapped(l->data) && gtk.transientFor(l->data)) box = l->data;
    gtk.freeList(all);
    if (!wait.For(box != nullptr, "a box is shown")) return TRUE;
    seen = true;
    if (!box) return FALSE;
    const CRect frame = gtk.Rect(gtk.transientFor(box)), rc = gtk.Rect(box);
    std::printf("main window %d,%d %dx%d; box %d,%d %dx%d\n", int(frame.left), int(frame.top), int(frame.Width()),
                int(frame.Height()), int(rc.left), int(rc.top), int(rc.Width()), int(rc.Height()));
    Check(frame.Width() > 600 && frame.Height() > 400, "the main window is shown at its size");
    Check(std::abs(rc.CenterPoint().x - frame.CenterPoint().x) <= 8 &&
              std::abs(rc.CenterPoint().y - frame.CenterPoint().y) <= 8,
          "the box is centred on the main window");
    programharness::PhotographSettled("start-box.png");
    if (gtk.isA(box, gtk.dialogType()))
      gtk.response(box, -5 /* OK */);
    else
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && static_cast<void*>(d->GetHandle()) == box) d->EndModal(wxID_OK);
    m_pMainWnd->PostMessage(WM_CLOSE);
    return TRUE;
  }
  int ExitInstance() override {
    CLeafwrightApp::ExitInstance();
    Check(seen, "the script ran");
    return programharness::Failures() == 0 ? 0 : 3;
  }
};

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  programharness::Environment env;
  // The box itself is shown, not noted.
  lwmfc::SetMessageBoxHook(nullptr);
  fs::create_directories(env.files() / "folder.pdf");
  CScriptedApp app;
  return programharness::RunProgram(argv[0], {(env.files() / "folder.pdf").string()});
}
