// The program as a user starts it: without a display it says how to run it and fails; under a
// virtual display it starts with a PDF given on the command line, shows its window without any
// toolkit assertion or GTK diagnostic (a start prints nothing), and the screen is photographed
// once painted (kept in screenshots/); F1 (a real key, through the window system) then opens the
// help, which prints nothing either. Run on a small screen too, where a window first shown at
// the toolkit's default size leaves its widgets less than no room, and under a window manager
// (as on every desktop), which first shows the window at a size of its own.
// Arguments: the program, the photograph's name (program.png when not given), and
// --window-manager to start one (openbox) on the display first.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "ProgramHarness.h"

// Last: Xlib's macros (Status, True, None) would clash with the program's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using programharness::Check;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Presses and releases `keysym` through the window system's test extension (the toolkit already
// loaded it; its header is not needed), with the pointer moved to the screen's middle first (over
// the maximised window, which takes the keys where no window manager gives it the focus).
bool PressKey(KeySym keysym) {
  using PFN_KEY = int (*)(Display*, unsigned int, int, unsigned long);
  using PFN_MOTION = int (*)(Display*, int, int, int, unsigned long);
  static const auto key = reinterpret_cast<PFN_KEY>(dlsym(RTLD_DEFAULT, "XTestFakeKeyEvent"));
  static const auto motion = reinterpret_cast<PFN_MOTION>(dlsym(RTLD_DEFAULT, "XTestFakeMotionEvent"));
  Display* d = XOpenDisplay(nullptr);
  if (!d || !key || !motion) {
    if (d) XCloseDisplay(d);
    return false;
  }
  const int screen = DefaultScreen(d);
  motion(d, screen, DisplayWidth(d, screen) / 2, DisplayHeight(d, screen) / 2, 0);
  const unsigned int code = XKeysymToKeycode(d, keysym);
  key(d, code, True, 0);
  key(d, code, False, 0);
  XSync(d, False);
  XCloseDisplay(d);
  return code != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool withWindowManager = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--window-manager") == 0)
      withWindowManager = true;
    else
      args.emplace_back(argv[i]);
  if (args.empty() || args.size() > 2) {
    std::fprintf(stderr, "usage: %s <program> [photograph.png] [--window-manager]\n", argv[0]);
    return 2;
  }
  const std::string program = args[0];
  const std::string shot = args.size() == 2 ? args[1] : "program.png";
  programharness::Environment env;
  const std::string log = (env.files() / "program.log").string();

  // 1. No display.
  {
    programharness::Process p({program}, log, false);
    const int rc = p.Wait();
    const std::string said = ReadText(log);
    Check(rc != 0, "without a display the program fails");
    Check(said.find("xvfb-run") != std::string::npos, "and names xvfb-run");
    if (rc == 0 || said.find("xvfb-run") == std::string::npos) std::fprintf(stderr, "it said: %s\n", said.c_str());
  }

  // 2. Under the virtual display, with a PDF: the window comes up and the page is painted; F1
  // opens the help.
  const std::string pdf = (env.files() / "sample.pdf").string();
  lwtest::WriteFileBytes(pdf, lwtest::MakeCairoPdf(3));
  programharness::WindowManager wm(withWindowManager);
  Check(!withWindowManager || wm.Managing(), "the window manager manages the display's windows");
  {
    programharness::Process p({program, pdf}, log);
    const bool shown = programharness::PollFor(
        [&] { return !p.Running() || !programharness::WindowsTitled("Leafwright", false).empty(); },
        std::chrono::seconds(60));
    Check(shown && p.Running(), "the window appears");
    // The ribbon, the page and the status bar differ in colour once painted.
    const std::string png = std::string(LW_SCREENSHOT_DIR) + "/" + shot;
    int colours = 0;
    programharness::PollFor(
        [&] {
          programharness::PhotographSettled(shot);
          colours = programharness::Colours(png);
          return colours > 20 || !p.Running();
        },
        std::chrono::seconds(40));
    Check(p.Running(), "the program keeps running");
    Check(colours > 20, "the screen shows the window painted");
    std::printf("screenshot: %s (%d colours)\n", png.c_str(), colours);
    Check(PressKey(XK_F1), "F1 is pressed");
    const bool help = programharness::PollFor(
        [&] { return !p.Running() || !programharness::WindowsTitled("Help").empty(); }, std::chrono::seconds(30));
    Check(help && p.Running(), "F1 opens the help window");
    // The help window painted (its diagnostics come while it is laid out and drawn).
    programharness::PhotographSettled(withWindowManager ? "program-help-window-manager.png" : "program-help.png");
    Check(p.Running(), "the program keeps running with its help open");
  }
  const std::string said = ReadText(log);
  Check(said.find("toolkit assert") == std::string::npos, "no toolkit assertion");
  for (const char* diagnostic : {"Gtk-WARNING", "Gtk-CRITICAL", "Negative content height"})
    Check(said.find(diagnostic) == std::string::npos, std::string("no ") + diagnostic);
  if (programharness::Failures() != 0) std::fprintf(stderr, "the program said:\n%s\n", said.c_str());
  std::printf("%d failed checks\n", programharness::Failures());
  return programharness::Failures() == 0 ? 0 : 1;
}
