// Printing through a real CUPS queue (a scheduler of the test's own): Printer Property shows the
// options the queue's driver offers and stores them as the user's defaults on OK only, the Print
// page prints two sheets with them, and Print Setup makes its choice the program's printer.
// The two dialogs are photographed in each theme: their texts read at 4.5:1 and each label sits
// on the line of its field.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrintPageFixture.h"  // the toolkit's headers first

#include <wx/display.h>

#include <afxwin.h>
#include <afxdialog.h>

#include <AppPrinter.h>
#include <BackstagePagePrint.h>
#include <CupsTestServer.h>
#include <TestSupport.h>
#include <LeafwrightApp.h>
#include <PrintSetupDlg.h>
#include <PrinterPropertiesDlg.h>
#include <ShellIds.h>
#include <SkinFrameDlg.h>
#include <Themes.h>
#include <resource.h>


namespace {

const bool kCupsEnvironment = lwtest::CupsTestServer::PrepareEnvironment();

constexpr int kPrinters = 1041, kProperties = 1055, kPrint = 1037;
constexpr int kPaper = 1001, kPortrait = 1002, kResolution = 1004;
constexpr int kSource = CPrinterPropertiesDlg::kFirstExtraCombo, kSides = kSource + 2, kColour = kSource + 4,
              kOutputBin = kSource + 5;
constexpr int kSourceCaption = 1020;  // the caption of the first driver option's row

std::vector<std::wstring> Items(CWnd* dlg, int id) {
  auto* box = static_cast<CComboBox*>(dlg->GetDlgItem(id));
  std::vector<std::wstring> out;
  for (int i = 0; box && i < box->GetCount(); ++i) {
    CString s;
    box->GetLBText(i, s);
    out.emplace_back(s.GetString());
  }
  return out;
}

int IndexOf(CWnd* dlg, int id, const std::wstring& label) {
  const auto items = Items(dlg, id);
  const auto at = std::find(items.begin(), items.end(), label);
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

std::string Option(const char* name) {
  std::vector<LwPrinterOption> options;
  LwGetPrinterOptions(L"testq", &options);
  for (const LwPrinterOption& o : options)
    if (o.name == name) return o.value;
  return {};
}

// Where a control sits in its dialog's photograph.
CRect InPhoto(CDialog* d, int id) {
  wxWindow* c = d->GetDlgItem(id)->GetWxWindow();
  const wxPoint at = c->GetScreenPosition() - d->GetWxWindow()->GetScreenPosition();
  return CRect(at.x, at.y, at.x + c->GetSize().x, at.y + c->GetSize().y);
}

// The middle row of the ink in a rectangle of a photograph: of the pixels that stand out 3:1
// from the rectangle's most common colour; -1 with none.
double InkMiddle(const std::string& png, const CRect& rc) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s),
            h = cairo_image_surface_get_height(s);
  auto at = [&](int x, int y) {
    const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
  };
  std::map<COLORREF, int> counts;
  for (int y = std::max<LONG>(0, rc.top); y < std::min<LONG>(h, rc.bottom); ++y)
    for (int x = std::max<LONG>(0, rc.left); x < std::min<LONG>(w, rc.right); ++x) ++counts[at(x, y)];
  COLORREF back = 0;
  int most = -1;
  for (const auto& [c, n] : counts)
    if (n > most) most = n, back = c;
  double sum = 0;
  int n = 0;
  for (int y = std::max<LONG>(0, rc.top); y < std::min<LONG>(h, rc.bottom); ++y)
    for (int x = std::max<LONG>(0, rc.left); x < std::min<LONG>(w, rc.right); ++x)
      if (dlgphoto::Contrast(at(x, y), back) >= 3.0) sum += y, ++n;
  cairo_surface_destroy(s);
  return n ? sum / n : -1;
}

// Each label reads on the line of the field beside it: in the photograph, the ink of the label
// column across the field's height is centred within 2 pixels of the field's text. nLabelLeft:
// where the label column starts (inside any group frame).
void ExpectLabelsOnTheirLines(CDialog* d, const std::string& png, int nLabelLeft, std::initializer_list<int> fields) {
  for (const int id : fields) {
    if (!d->GetDlgItem(id)->IsWindowVisible()) continue;
    const CRect field = InPhoto(d, id);
    // The field's own text: its left half, inside its frame.
    const double text = InkMiddle(png, CRect(field.left + 4, field.top + 5, field.left + field.Width() / 2, field.bottom - 5));
    const double label = InkMiddle(png, CRect(nLabelLeft, field.top, field.left - 4, field.bottom));
    ASSERT_GE(text, 0) << png << " field " << id;
    ASSERT_GE(label, 0) << png << " label of " << id;
    EXPECT_NEAR(label, text, 2.0) << png << " label of field " << id;
  }
}

class CupsPrinting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_server = new lwtest::CupsTestServer;
    GetAppPrinter().Load();  // the queue is there now
  }
  static void TearDownTestSuite() {
    delete s_server;  // the scheduler stops
    s_server = nullptr;
    GetAppPrinter().Load();
  }
  void SetUp() override {
    ASSERT_TRUE(kCupsEnvironment);
    if (!s_server->Started()) {
      if (lwtest::CupsTestServer::Required()) FAIL() << "the CUPS scheduler did not start: " << s_server->Error();
      GTEST_SKIP() << "no CUPS scheduler could be started here: " << s_server->Error();
    }
    ASSERT_TRUE(s_server->Running()) << s_server->Error();
    GetAppPrinter().Load();  // nothing kept from the test before
    ASSERT_TRUE(GetAppPrinter().Select(L"testq"));
  }
  static lwtest::CupsTestServer* s_server;
};
lwtest::CupsTestServer* CupsPrinting::s_server = nullptr;

// The most common colour of a photograph: the dialog's background.
COLORREF Background(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s),
            h = cairo_image_surface_get_height(s);
  std::map<COLORREF, int> counts;
  for (int y = 0; data && y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      ++counts[RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF)];
    }
  cairo_surface_destroy(s);
  COLORREF back = 0;
  int most = -1;
  for (const auto& [c, n] : counts)
    if (n > most) most = n, back = c;
  return back;
}

// Printer Property as the Print page opens it, first of all dialogs in the run (the toolkit does
// not know the window manager's frame yet): whole, inside the screen, centred on the window the
// page is in, its buttons shown, and skinned as Print Setup is in each theme.
TEST_F(CupsPrinting, PrinterPropertyOpensWholeCentredAndSkinnedAsPrintSetup) {
  struct Theme {
    int id;
    const char* name;
  } themes[] = {{ID_THEME_OFFICE2010_BLUE, "blue"}, {ID_THEME_OFFICE2010_SILVER, "silver"},
                {ID_THEME_OFFICE2010_BLACK, "black"}};
  CLeafwrightApp app;
  for (const Theme& t : themes) {
    SCOPED_TRACE(t.name);
    SetCurrentTheme(t.id);
    static std::string s_shot;
    static CRect s_main, s_screen;
    PrintPageFixture f(2);
    f.host.GetWindowRect(&s_main);
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    s_screen.SetRect(screen.x, screen.y, screen.x + screen.width, screen.y + screen.height);
    s_shot = std::string("printer_property_opened_") + t.name;
    lwmfc::SetModalDialogHook([](CDialog* d) {
      guitest::PumpUntil([] { return false; }, 300);
      CRect window, client;
      d->GetWindowRect(&window);
      d->GetClientRect(&client);
      EXPECT_GE(window.left, s_screen.left);
      EXPECT_GE(window.top, s_screen.top);
      EXPECT_LE(window.right, s_screen.right);
      EXPECT_LE(window.bottom, s_screen.bottom);
      EXPECT_NEAR(window.CenterPoint().x, s_main.CenterPoint().x, 12) << "centred on the main window";
      EXPECT_NEAR(window.CenterPoint().y, s_main.CenterPoint().y, 12) << "centred on the main window";
      // OK and Cancel whole inside the client area, under the last row shown.
      for (const int id : {IDOK, IDCANCEL}) {
        CWnd* button = d->GetDlgItem(id);
        ASSERT_TRUE(button && button->IsWindowVisible());
        CRect r;
        button->GetWindowRect(&r);
        d->ScreenToClient(&r);
        EXPECT_GE(r.top, 0) << id;
        EXPECT_LE(r.bottom, client.bottom) << id;
        EXPECT_LE(r.right, client.right) << id;
        CRect colour;
        d->GetDlgItem(kColour)->GetWindowRect(&colour);
        d->ScreenToClient(&colour);
        EXPECT_GT(r.top, colour.bottom) << id;
      }
      EXPECT_TRUE(Photograph(d, s_shot));
      d->EndDialog(IDCANCEL);
    });
    // Through the page's own button.
    lwmfc::SimulateControlClick(f.page.GetDlgItem(kProperties));
    const COLORREF property = Background(std::string(LW_SCREENSHOT_DIR) + "/" + s_shot + ".png");
    s_shot = std::string("print_setup_opened_") + t.name;
    lwmfc::SetModalDialogHook([](CDialog* d) {
      EXPECT_TRUE(Photograph(d, s_shot));
      d->EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP_CMD, static_cast<int>(CN_COMMAND), nullptr, nullptr));
    lwmfc::SetModalDialogHook(nullptr);
    const COLORREF setup = Background(std::string(LW_SCREENSHOT_DIR) + "/" + s_shot + ".png");
    EXPECT_EQ(property, setup) << "the background of Printer Property and of Print Setup";
  }
  SetCurrentTheme(ID_THEME_OFFICE2010_BLUE);
}

TEST_F(CupsPrinting, PrinterPropertyStoresTheDriversOptionsOnOkAndJobsCarryThem) {
  PrintPageFixture f(2);
  auto* list = static_cast<CComboBox*>(f.page.GetDlgItem(kPrinters));
  ASSERT_EQ(list->GetCurSel(), 0) << "the queue, then the two file printers";
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(GetAppPrinter().Settings().dmPaperWidth, 2100) << "the driver's A4";

  for (const int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    static int s_button;
    s_button = button;
    lwmfc::SetModalDialogHook([](CDialog* d) {
      EXPECT_EQ(Items(d, kPaper), (std::vector<std::wstring>{L"Letter", L"Letter (borderless)", L"A4", L"A5"}));
      EXPECT_EQ(Items(d, kResolution), (std::vector<std::wstring>{L"300 dpi", L"600 dpi"}));
      EXPECT_EQ(Items(d, kSides), (std::vector<std::wstring>{L"Off", L"Long Edge", L"Short Edge"}));
      // The driver's names of its trays, its default tray chosen.
      EXPECT_EQ(Items(d, kSource), (std::vector<std::wstring>{L"Auto Select", L"Bypass Tray", L"Tray 1"}));
      EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kSource))->GetCurSel(), 2);
      EXPECT_TRUE(d->GetDlgItem(kSides)->IsWindowVisible());
      EXPECT_FALSE(d->GetDlgItem(kOutputBin)->IsWindowVisible()) << "the driver has no output trays";
      EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kPaper))->GetCurSel(), 2);
      // The rows shown follow one another: Two-Sided right under Paper Source.
      CRect source, sides;
      d->GetDlgItem(kSource)->GetWindowRect(&source);
      d->GetDlgItem(kSides)->GetWindowRect(&sides);
      EXPECT_GT(sides.top, source.bottom);
      EXPECT_LT(sides.top - source.bottom, source.Height());
      lwmfc::SimulateSelection(d->GetDlgItem(kPaper), 3);  // A5
      lwmfc::SimulateSelection(d->GetDlgItem(kSides), 1);  // long edge
      lwmfc::SimulateSelection(d->GetDlgItem(kColour), IndexOf(d, kColour, L"Grayscale"));
      lwmfc::SimulateControlClick(d->GetDlgItem(s_button));
    });
    lwmfc::SimulateControlClick(f.page.GetDlgItem(kProperties));
    lwmfc::SetModalDialogHook(nullptr);
    const DEVMODEW& dm = GetAppPrinter().Settings();
    EXPECT_EQ(dm.dmPaperWidth, button == IDOK ? 1480 : 2100);
    EXPECT_EQ(Option("sides"), button == IDOK ? "two-sided-long-edge" : "one-sided");
    EXPECT_EQ(GetAppPrinter().Current(), L"testq");
    // The preview shows the paper in use.
    const SIZE paper = f.page.GetPreview().GetPaper();
    EXPECT_EQ(paper.cx * 1000 / paper.cy, (button == IDOK ? 1480 : 2100) * 1000 / (button == IDOK ? 2100 : 2970));
  }

  // Two sheets to the queue.
  const int before = s_server->LastJob();
  lwmfc::SimulateControlClick(f.page.GetDlgItem(kPrint));
  const int job = s_server->LastJob();
  ASSERT_GT(job, before);
  ASSERT_TRUE(s_server->WaitForJob(job, 60000)) << s_server->Log();
  const std::string info = lwtest::CommandOutput("pdfinfo '" + s_server->Output().string() + "'");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       420 x 595 pts (A5)"), std::string::npos) << info;
  const auto attributes = s_server->JobAttributes(job);
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"sides", "two-sided-long-edge"},
                                    {"print-color-mode", "monochrome"},
                                    {"media", "iso_a5_148x210mm"}})
    EXPECT_EQ(attributes.count(name) ? attributes.at(name) : "", value) << name;
}

TEST_F(CupsPrinting, PrintSetupMakesItsChoiceTheProgramsPrinterOnOkOnly) {
  ASSERT_TRUE(GetAppPrinter().Select(kPrintToPdfFile));
  CLeafwrightApp app;
  for (const int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    static int s_button;
    s_button = button;
    lwmfc::SetModalDialogHook([](CDialog* d) {
      using D = CPrintSetupDlg;
      EXPECT_EQ(Items(d, D::IDC_PRINTER),
                (std::vector<std::wstring>{L"testq", L"Print to File (PDF)", L"Print to File (PostScript)"}));
      EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(D::IDC_PRINTER))->GetCurSel(), 1);
      EXPECT_FALSE(d->GetDlgItem(D::IDC_SOURCE)->IsWindowEnabled()) << "a file has no paper source";
      EXPECT_EQ(Items(d, D::IDC_PAPER).size(), PaperChoices().size());
      lwmfc::SimulateSelection(d->GetDlgItem(D::IDC_PRINTER), 0);
      EXPECT_TRUE(d->GetDlgItem(D::IDC_SOURCE)->IsWindowEnabled());
      // The driver's names of its trays (not CUPS's keywords, "Multi Tray"), its default tray
      // chosen; the borderless paper told from the plain one.
      EXPECT_EQ(Items(d, D::IDC_SOURCE), (std::vector<std::wstring>{L"Auto Select", L"Bypass Tray", L"Tray 1"}));
      EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(D::IDC_SOURCE))->GetCurSel(), 2);
      EXPECT_EQ(Items(d, D::IDC_PAPER), (std::vector<std::wstring>{L"Letter", L"Letter (borderless)", L"A4", L"A5"}));
      lwmfc::SimulateSelection(d->GetDlgItem(D::IDC_PAPER), 0);
      lwmfc::SimulateSelection(d->GetDlgItem(D::IDC_SOURCE), 1);
      lwmfc::SimulateControlClick(d->GetDlgItem(D::IDC_LANDSCAPE));
      lwmfc::SimulateControlClick(d->GetDlgItem(s_button));
    });
    // The command, as the ribbon sends it to the application.
    EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP_CMD, static_cast<int>(CN_COMMAND), nullptr, nullptr));
    lwmfc::SetModalDialogHook(nullptr);
    CAppPrinter& printer = GetAppPrinter();
    if (button == IDCANCEL) {
      EXPECT_EQ(printer.Current(), kPrintToPdfFile);
      continue;
    }
    EXPECT_EQ(printer.Current(), L"testq");
    EXPECT_EQ(printer.Settings().dmPaperWidth, 2159);
    EXPECT_EQ(printer.Settings().dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_TRUE(printer.Settings().dmFields & DM_DEFAULTSOURCE);
    EXPECT_EQ(std::wstring(printer.Settings().dmMediaSource), L"multi-tray");
    // The Print page shows that printer, and its preview a landscape Letter sheet.
    PrintPageFixture f(2);
    EXPECT_EQ(static_cast<CComboBox*>(f.page.GetDlgItem(kPrinters))->GetCurSel(), 0);
    const SIZE paper = f.page.GetPreview().GetPaper();
    EXPECT_EQ(paper.cy * 1000 / paper.cx, 2159 * 1000 / 2794);
  }
}

// A Print Setup choice stays with its printer for the session: the Print page switched to
// another printer and back uses it, Print Setup shows it again, and a job carries it.
TEST_F(CupsPrinting, EachPrintersChoiceStaysWithItWhenThePrintPageSwitchesPrinters) {
  CLeafwrightApp app;
  lwmfc::SetModalDialogHook([](CDialog* d) {
    using D = CPrintSetupDlg;
    lwmfc::SimulateSelection(d->GetDlgItem(D::IDC_PRINTER), 0);
    lwmfc::SimulateSelection(d->GetDlgItem(D::IDC_PAPER), IndexOf(d, D::IDC_PAPER, L"Letter (borderless)"));
    lwmfc::SimulateSelection(d->GetDlgItem(D::IDC_SOURCE), IndexOf(d, D::IDC_SOURCE, L"Bypass Tray"));
    lwmfc::SimulateControlClick(d->GetDlgItem(D::IDC_LANDSCAPE));
    lwmfc::SimulateControlClick(d->GetDlgItem(IDOK));
  });
  EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP_CMD, static_cast<int>(CN_COMMAND), nullptr, nullptr));
  lwmfc::SetModalDialogHook(nullptr);

  PrintPageFixture f(2);
  CWnd* list = f.page.GetDlgItem(kPrinters);
  lwmfc::SimulateSelection(list, 1);  // the PDF file printer
  ASSERT_EQ(GetAppPrinter().Current(), kPrintToPdfFile);
  EXPECT_EQ(GetAppPrinter().Settings().dmOrientation, DMORIENT_PORTRAIT) << "the file printer's own settings";
  lwmfc::SimulateSelection(list, 0);  // and back
  ASSERT_EQ(GetAppPrinter().Current(), L"testq");
  const DEVMODEW& dm = GetAppPrinter().Settings();
  EXPECT_EQ(std::wstring(dm.dmFormName), L"oe_letter-borderless_8.5x11in");
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(std::wstring(dm.dmMediaSource), L"multi-tray");
  const SIZE paper = f.page.GetPreview().GetPaper();
  EXPECT_EQ(paper.cy * 1000 / paper.cx, 2159 * 1000 / 2794) << "a landscape Letter sheet";

  // Printer Property shows the same paper and tray.
  lwmfc::SetModalDialogHook([](CDialog* d) {
    EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kPaper))->GetCurSel(), IndexOf(d, kPaper, L"Letter (borderless)"));
    EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kSource))->GetCurSel(), IndexOf(d, kSource, L"Bypass Tray"));
    lwmfc::SimulateControlClick(d->GetDlgItem(IDCANCEL));
  });
  lwmfc::SimulateControlClick(f.page.GetDlgItem(kProperties));
  lwmfc::SetModalDialogHook([](CDialog* d) {
    using D = CPrintSetupDlg;
    EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(D::IDC_PAPER))->GetCurSel(),
              IndexOf(d, D::IDC_PAPER, L"Letter (borderless)"));
    EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(D::IDC_SOURCE))->GetCurSel(),
              IndexOf(d, D::IDC_SOURCE, L"Bypass Tray"));
    EXPECT_EQ(d->IsDlgButtonChecked(D::IDC_LANDSCAPE), static_cast<UINT>(BST_CHECKED));
    lwmfc::SimulateControlClick(d->GetDlgItem(IDCANCEL));
  });
  EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP_CMD, static_cast<int>(CN_COMMAND), nullptr, nullptr));
  lwmfc::SetModalDialogHook(nullptr);

  const int before = s_server->LastJob();
  lwmfc::SimulateControlClick(f.page.GetDlgItem(kPrint));
  const int job = s_server->LastJob();
  ASSERT_GT(job, before);
  ASSERT_TRUE(s_server->WaitForJob(job, 60000)) << s_server->Log();
  const auto attributes = s_server->JobAttributes(job);
  EXPECT_EQ(attributes.count("media-source") ? attributes.at("media-source") : "", "multi-tray");
  EXPECT_EQ(attributes.count("media") ? attributes.at("media") : "", "oe_letter-borderless_8.5x11in");
}

TEST_F(CupsPrinting, PhotographedInEachTheme) {
  struct Theme {
    int id;
    const char* name;
  } themes[] = {{ID_THEME_OFFICE2010_BLUE, "blue"}, {ID_THEME_OFFICE2010_SILVER, "silver"},
                {ID_THEME_OFFICE2010_BLACK, "black"}};
  std::vector<LwPrinterOption> options;
  ASSERT_TRUE(LwGetPrinterOptions(L"testq", &options));
  for (const Theme& t : themes) {
    SCOPED_TRACE(t.name);
    SetCurrentTheme(t.id);
    static std::string s_shot;
    static std::map<int, double> s_ink;
    static void (*s_lines)(CDialog*, const std::string&);
    lwmfc::SetModalDialogHook([](CDialog* d) {
      EXPECT_TRUE(Photograph(d, s_shot, &s_ink));
      for (const auto& [id, contrast] : s_ink) EXPECT_GE(contrast, 4.5) << s_shot << " control " << id;
      s_lines(d, std::string(LW_SCREENSHOT_DIR) + "/" + s_shot + ".png");
      d->EndDialog(IDCANCEL);
    });
    s_shot = std::string("printer_options_") + t.name;
    s_ink = {{kPaper, 0}, {kSourceCaption, 0}, {kSides, 0}, {IDOK, 0}};
    s_lines = [](CDialog* d, const std::string& png) {
      ExpectLabelsOnTheirLines(d, png, 4,
                               {kPaper, kPortrait, kResolution, kSource, kSource + 1, kSides, kSource + 3, kColour, kOutputBin});
    };
    {
      CSkinFrameDlg<CPrinterPropertiesDlg> dlg(GetAppPrinter().Settings(), options);
      dlg.DoModal();
    }
    s_shot = std::string("print_setup_") + t.name;
    s_ink = {{CPrintSetupDlg::IDC_PRINTER, 0}, {CPrintSetupDlg::IDC_SOURCE, 0}, {IDOK, 0}};
    s_lines = [](CDialog* d, const std::string& png) {
      using D = CPrintSetupDlg;
      ExpectLabelsOnTheirLines(d, png, 22, {D::IDC_PRINTER, D::IDC_PAPER, D::IDC_SOURCE});
    };
    {
      CSkinFrameDlg<CPrintSetupDlg> dlg(GetAppPrinter());
      dlg.DoModal();
    }
    lwmfc::SetModalDialogHook(nullptr);
  }
  SetCurrentTheme(ID_THEME_OFFICE2010_BLUE);
}

}  // namespace
