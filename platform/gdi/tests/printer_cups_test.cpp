// Printers through a CUPS scheduler of the test's own (one queue printing PDF into a file): the
// options its driver offers, the user's defaults stored and read back, and a document of two
// pages printed with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CupsTestServer.h>
#include <TestSupport.h>
#include <winspool.h>

namespace {

const bool kCupsEnvironment = lwtest::CupsTestServer::PrepareEnvironment();

const LwPrinterOption* Find(const std::vector<LwPrinterOption>& options, const std::string& name) {
  for (const LwPrinterOption& o : options)
    if (o.name == name) return &o;
  return nullptr;
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CupsPrinter, DriverOptionsStoredAsTheUsersDefaultsAndCarriedByJobs) {
  ASSERT_TRUE(kCupsEnvironment);
  lwtest::CupsTestServer server;
  if (!server.Started()) {
    if (lwtest::CupsTestServer::Required()) FAIL() << "the CUPS scheduler did not start: " << server.Error();
    GTEST_SKIP() << "no CUPS scheduler could be started here: " << server.Error();
  }
  ASSERT_TRUE(server.Running()) << server.Error();
  const wchar_t* queue = L"testq";

  std::vector<std::wstring> names;
  std::wstring def;
  LwEnumPrinters(&names, &def);
  ASSERT_EQ(names, std::vector<std::wstring>{queue});
  EXPECT_EQ(def, queue);

  // What the driver offers, with its defaults in use.
  std::vector<LwPrinterOption> options;
  ASSERT_TRUE(LwGetPrinterOptions(queue, &options)) << server.Log();
  struct Offered {
    const char* name;
    std::vector<std::string> values;
    const char* value;
  } offered[] = {
      {"media", {"na_letter_8.5x11in", "iso_a4_210x297mm", "iso_a5_148x210mm"}, "iso_a4_210x297mm"},
      {"sides", {"one-sided", "two-sided-long-edge", "two-sided-short-edge"}, "one-sided"},
      {"printer-resolution", {"300dpi", "600dpi"}, "300dpi"},
  };
  for (const Offered& o : offered) {
    SCOPED_TRACE(o.name);
    const LwPrinterOption* got = Find(options, o.name);
    ASSERT_NE(got, nullptr);
    for (const std::string& v : o.values)
      EXPECT_NE(std::find(got->values.begin(), got->values.end(), v), got->values.end()) << v;
    EXPECT_EQ(got->value, o.value);
  }
  const LwPrinterOption* sources = Find(options, "media-source");
  ASSERT_NE(sources, nullptr);
  ASSERT_EQ(sources->values.size(), 3u);
  const LwPrinterOption* colour = Find(options, "print-color-mode");
  ASSERT_NE(colour, nullptr);
  EXPECT_NE(std::find(colour->values.begin(), colour->values.end(), "monochrome"), colour->values.end());
  // Options the driver has no choice for are not offered.
  EXPECT_EQ(Find(options, "output-bin"), nullptr);

  DEVMODEW dm;
  LwGetPrinterDefaults(queue, &dm);
  EXPECT_EQ(dm.dmPaperWidth, 2100);
  EXPECT_EQ(dm.dmPaperLength, 2970);
  EXPECT_EQ(dm.dmPrintQuality, 300);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(dm.dmFields & DM_DEFAULTSOURCE, 0u);

  // Bad requests store nothing.
  EXPECT_FALSE(LwSetPrinterOptions(L"No Such Printer", {{"sides", "two-sided-long-edge"}}));
  EXPECT_FALSE(LwSetPrinterOptions(queue, {{"sides", "two-sided-long-edge"}, {"", "x"}}));
  EXPECT_FALSE(LwSetPrinterOptions(nullptr, {{"sides", "two-sided-long-edge"}}));
  ASSERT_TRUE(LwGetPrinterOptions(queue, &options));
  EXPECT_EQ(Find(options, "sides")->value, "one-sided");

  // Stored the way lpoptions stores them, and read back as the printer's settings.
  const std::string source = sources->values[1];
  ASSERT_TRUE(LwSetPrinterOptions(queue, {{"media", "iso_a5_148x210mm"},
                                          {"sides", "two-sided-long-edge"},
                                          {"printer-resolution", "600dpi"},
                                          {"orientation-requested", "4"},
                                          {"media-source", source}}));
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string lpoptions = ReadText(std::filesystem::path(home) / ".cups/lpoptions");
  EXPECT_NE(lpoptions.find("testq"), std::string::npos) << lpoptions;
  EXPECT_NE(lpoptions.find("sides=two-sided-long-edge"), std::string::npos) << lpoptions;
  ASSERT_TRUE(LwGetPrinterOptions(queue, &options));
  EXPECT_EQ(Find(options, "sides")->value, "two-sided-long-edge");
  EXPECT_EQ(Find(options, "media")->value, "iso_a5_148x210mm");
  LwGetPrinterDefaults(queue, &dm);
  EXPECT_EQ(dm.dmPaperWidth, 1480);
  EXPECT_EQ(dm.dmPaperLength, 2100);
  EXPECT_EQ(std::wstring(dm.dmFormName), L"iso_a5_148x210mm");
  EXPECT_EQ(dm.dmPrintQuality, 600);
  EXPECT_EQ(dm.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(std::wstring(dm.dmMediaSource), std::wstring(source.begin(), source.end()));

  // Two pages to the queue, portrait: the left half of the first black.
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPrintQuality = dm.dmYResolution = 150;
  HDC dc = CreateDCW(nullptr, queue, nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), L"Two sheets", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    if (page == 0) PatBlt(dc, 0, 0, GetDeviceCaps(dc, HORZRES) / 2, GetDeviceCaps(dc, VERTRES), BLACKNESS);
    ASSERT_GT(EndPage(dc), 0);
  }
  const int job = EndDoc(dc);
  DeleteDC(dc);
  ASSERT_GT(job, 0);
  ASSERT_TRUE(server.WaitForJob(job, 60000)) << server.Log();
  const std::string pdf = server.Output().string();
  const std::string pdfinfo = lwtest::CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(pdfinfo.find("Pages:           2\n"), std::string::npos) << pdfinfo;
  EXPECT_NE(pdfinfo.find("Page size:       420 x 595 pts (A5)"), std::string::npos) << pdfinfo;
  const auto attributes = server.JobAttributes(job);
  EXPECT_EQ(attributes.count("sides") ? attributes.at("sides") : "", "two-sided-long-edge");
  EXPECT_EQ(attributes.count("media") ? attributes.at("media") : "", "iso_a5_148x210mm");
  EXPECT_EQ(attributes.count("media-source") ? attributes.at("media-source") : "", source);
  EXPECT_EQ(attributes.count("orientation-requested"), 0u) << "the sheets are drawn turned already";
}

// The names the printer gives its values: the driver's own for its trays (not CUPS's keywords
// for them), its default tray in use until the user chooses one, and its borderless paper told
// from the plain one of the same size; in a language with a catalogue, CUPS's names of the papers.
TEST(CupsPrinter, TraysAndPapersByTheDriversAndCupssNames) {
  ASSERT_TRUE(kCupsEnvironment);
  lwtest::CupsTestServer server;
  if (!server.Started()) {
    if (lwtest::CupsTestServer::Required()) FAIL() << "the CUPS scheduler did not start: " << server.Error();
    GTEST_SKIP() << "no CUPS scheduler could be started here: " << server.Error();
  }
  ASSERT_TRUE(server.Running()) << server.Error();
  const wchar_t* queue = L"testq";
  // None of the user's defaults from the test before.
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(home) / ".cups/lpoptions", ec);
  std::vector<LwPrinterOption> options;
  ASSERT_TRUE(LwGetPrinterOptions(queue, &options)) << server.Log();
  const LwPrinterOption* sources = Find(options, "media-source");
  ASSERT_NE(sources, nullptr);
  EXPECT_EQ(sources->values, (std::vector<std::string>{"auto", "multi-tray", "1-tray"}));
  EXPECT_EQ(sources->labels, (std::vector<std::string>{"Auto Select", "Bypass Tray", "Tray 1"}));
  EXPECT_EQ(sources->value, "1-tray") << "the driver's default tray";
  const LwPrinterOption* media = Find(options, "media");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->values.size(), 4u);
  EXPECT_EQ(media->borderless, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(media->labels.size(), media->values.size());
  // Values CUPS has no name for in this language keep no label.
  const LwPrinterOption* sides = Find(options, "sides");
  ASSERT_NE(sides, nullptr);
  EXPECT_EQ(sides->labels, std::vector<std::string>(sides->values.size()));

  // The user's choice of tray comes before the driver's default.
  ASSERT_TRUE(LwSetPrinterOptions(queue, {{"media-source", "multi-tray"}}));
  ASSERT_TRUE(LwGetPrinterOptions(queue, &options));
  EXPECT_EQ(Find(options, "media-source")->value, "multi-tray");

  // In English: CUPS's own names of the papers, the borderless one marked by CUPS. CUPS reads the
  // language once per thread, so another thread asks.
  std::vector<std::string> english;
  std::thread([&] {
    setenv("LANG", "en_US.UTF-8", 1);
    std::vector<LwPrinterOption> o;
    if (LwGetPrinterOptions(queue, &o) && Find(o, "media")) english = Find(o, "media")->labels;
    setenv("LANG", "C.UTF-8", 1);
  }).join();
  EXPECT_EQ(english, (std::vector<std::string>{"US Letter", "US Letter (Borderless)", "A4", "A5"}));
}

}  // namespace
