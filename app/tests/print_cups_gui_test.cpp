// Printing through a real CUPS queue (a scheduler of the test's own): Printer Property shows the
// options the queue's driver offers and stores them as the user's defaults on OK only, the Print
// page prints two sheets with them, and Print Setup makes its choice the program's printer.
// The two dialogs are photographed in each theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrintPageFixture.h"  // the toolkit's headers first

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
constexpr int kPaper = 1001, kResolution = 1004;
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
    if (!s_server->Started()) GTEST_SKIP() << "no CUPS scheduler could be started here: " << s_server->Error();
    ASSERT_TRUE(s_server->Running()) << s_server->Error();
    ASSERT_TRUE(GetAppPrinter().Select(L"testq"));
  }
  static lwtest::CupsTestServer* s_server;
};
lwtest::CupsTestServer* CupsPrinting::s_server = nullptr;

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
      EXPECT_EQ(Items(d, kPaper), (std::vector<std::wstring>{L"Letter", L"A4", L"A5"}));
      EXPECT_EQ(Items(d, kResolution), (std::vector<std::wstring>{L"300 dpi", L"600 dpi"}));
      EXPECT_EQ(Items(d, kSides), (std::vector<std::wstring>{L"Off", L"Long Edge", L"Short Edge"}));
      EXPECT_EQ(Items(d, kSource).size(), 2u);
      EXPECT_TRUE(d->GetDlgItem(kSides)->IsWindowVisible());
      EXPECT_FALSE(d->GetDlgItem(kOutputBin)->IsWindowVisible()) << "the driver has no output trays";
      EXPECT_EQ(static_cast<CComboBox*>(d->GetDlgItem(kPaper))->GetCurSel(), 1);
      // The rows shown follow one another: Two-Sided right under Paper Source.
      CRect source, sides;
      d->GetDlgItem(kSource)->GetWindowRect(&source);
      d->GetDlgItem(kSides)->GetWindowRect(&sides);
      EXPECT_GT(sides.top, source.bottom);
      EXPECT_LT(sides.top - source.bottom, source.Height());
      lwmfc::SimulateSelection(d->GetDlgItem(kPaper), 2);  // A5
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
      EXPECT_EQ(Items(d, D::IDC_SOURCE).size(), 2u);
      EXPECT_EQ(Items(d, D::IDC_PAPER), (std::vector<std::wstring>{L"Letter", L"A4", L"A5"}));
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
    EXPECT_NE(printer.Settings().dmMediaSource[0], 0);
    // The Print page shows that printer, and its preview a landscape Letter sheet.
    PrintPageFixture f(2);
    EXPECT_EQ(static_cast<CComboBox*>(f.page.GetDlgItem(kPrinters))->GetCurSel(), 0);
    const SIZE paper = f.page.GetPreview().GetPaper();
    EXPECT_EQ(paper.cy * 1000 / paper.cx, 2159 * 1000 / 2794);
  }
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
    lwmfc::SetModalDialogHook([](CDialog* d) {
      EXPECT_TRUE(Photograph(d, s_shot, &s_ink));
      for (const auto& [id, contrast] : s_ink) EXPECT_GE(contrast, 4.5) << s_shot << " control " << id;
      d->EndDialog(IDCANCEL);
    });
    s_shot = std::string("printer_options_") + t.name;
    s_ink = {{kPaper, 0}, {kSourceCaption, 0}, {kSides, 0}, {IDOK, 0}};
    {
      CSkinFrameDlg<CPrinterPropertiesDlg> dlg(GetAppPrinter().Settings(), options);
      dlg.DoModal();
    }
    s_shot = std::string("print_setup_") + t.name;
    s_ink = {{CPrintSetupDlg::IDC_PRINTER, 0}, {CPrintSetupDlg::IDC_SOURCE, 0}, {IDOK, 0}};
    {
      CSkinFrameDlg<CPrintSetupDlg> dlg(GetAppPrinter());
      dlg.DoModal();
    }
    lwmfc::SetModalDialogHook(nullptr);
  }
  SetCurrentTheme(ID_THEME_OFFICE2010_BLUE);
}

}  // namespace
