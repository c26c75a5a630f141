// What the printer dialogs make of a CUPS printer's option values: paper lists, the paper the
// settings name, and captions and labels.
#include <gtest/gtest.h>

#include <cwchar>

#include <AppPrinter.h>
#include <PrinterOptions.h>

namespace {

TEST(PrinterOptions, PapersComeFromTheMediaThatCarryASize) {
  const std::vector<LwPrinterOption> options = {
      {"sides", {"one-sided", "two-sided-long-edge"}, "one-sided"},
      {"media",
       {"na_letter_8.5x11in", "custom_min_3x5in", "iso_a5_148x210mm", "roll_max_36x5000in", "om_photo_100x150mm",
        "photo-4x6", "na_very-long-name-for-a-paper_8.5x11in"},
       "iso_a5_148x210mm"},
  };
  const std::vector<PrinterPaper> papers = PrinterPapers(options);
  // The custom limits, a size beyond the settings, a name without a size and one too long for
  // the settings are left out.
  ASSERT_EQ(papers.size(), 3u);
  EXPECT_EQ(papers[0].label, L"Letter");
  EXPECT_EQ(papers[0].form, L"na_letter_8.5x11in");
  EXPECT_EQ(papers[0].width, 2159);
  EXPECT_EQ(papers[1].label, L"A5");
  EXPECT_EQ(papers[2].label, L"100 x 150 mm");

  // Found by form name first, else by size either way round.
  DEVMODEW dm{};
  ApplyPrinterPaper(dm, papers[1]);
  EXPECT_EQ(FindPrinterPaper(papers, dm), 1);
  EXPECT_EQ(dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME), DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME);
  std::wcscpy(dm.dmFormName, L"Photo");
  dm.dmPaperWidth = 1500;
  dm.dmPaperLength = 1000;
  EXPECT_EQ(FindPrinterPaper(papers, dm), 2);
  dm.dmPaperWidth = 1234;
  EXPECT_EQ(FindPrinterPaper(papers, dm), -1);

  // Without media of its own a printer offers the program's papers.
  const std::vector<PrinterPaper> own = PrinterPapers({});
  ASSERT_EQ(own.size(), PaperChoices().size());
  EXPECT_EQ(own[4].form, L"A4");
}

// The names the printer gives its papers and values come first; a paper CUPS names by its size
// only goes by the program's name, and a borderless one says so once.
TEST(PrinterOptions, PapersAndValuesByThePrintersNames) {
  LwPrinterOption media{"media",
                        {"na_letter_8.5x11in", "oe_letter-borderless_8.5x11in", "na_letter_8.5x11in",
                         "oe_letter-borderless_8.5x11in", "om_photo_100x150mm", "om_photo_100x150mm",
                         "iso_a4_210x297mm"},
                        "iso_a4_210x297mm"};
  media.labels = {"US Letter", "US Letter (Borderless)", "8.5 x 11 \"", "8.5 x 11 \" (Borderless)", "",
                  "4 x 6 \"", ""};
  media.borderless = {false, true, false, true, false, false, true};
  std::vector<std::wstring> labels;
  for (const PrinterPaper& p : PrinterPapers({media})) labels.push_back(p.label);
  EXPECT_EQ(labels, (std::vector<std::wstring>{L"US Letter", L"US Letter (Borderless)", L"Letter",
                                               L"Letter (borderless)", L"100 x 150 mm", L"4 x 6 \"",
                                               L"A4 (borderless)"}));

  LwPrinterOption source{"media-source", {"multi-tray", "tray-1", "auto"}, "tray-1"};
  source.labels = {"Bypass Tray", "", "Auto S\xc3\xa9lection"};
  EXPECT_EQ(PrinterValueLabel(source, 0), L"Bypass Tray");
  EXPECT_EQ(PrinterValueLabel(source, 1), L"Tray 1") << "no name: the keyword in words";
  EXPECT_EQ(PrinterValueLabel(source, 2), L"Auto S\u00e9lection") << "UTF-8";
  source.labels.clear();
  EXPECT_EQ(PrinterValueLabel(source, 2), L"Automatic");
  EXPECT_EQ(PrinterValueLabel(source, 3), L"");
}

TEST(PrinterOptions, CaptionsAndLabels) {
  struct Case {
    const char* name;
    const char* value;
    const wchar_t* label;
  } cases[] = {
      {"sides", "two-sided-short-edge", L"Short Edge"},
      {"print-quality", "5", L"High"},
      {"print-quality", "9", L"9"},
      {"print-color-mode", "monochrome", L"Grayscale"},
      {"printer-resolution", "600dpi", L"600 dpi"},
      {"printer-resolution", "1200x600dpi", L"1200 x 600 dpi"},
      {"printer-resolution", "odd", L"Odd"},
      {"media", "iso_a4_210x297mm", L"A4"},
      {"media", "na_index-4x6_4x6in", L"Index Card 4 x 6"},
      {"media", "oe_square-photo_5x5in", L"127 x 127 mm"},
      {"media-source", "tray-1", L"Tray 1"},
      {"media-source", "manual", L"Manual Feed"},
      {"media-type", "photographic-glossy", L"Photographic Glossy"},
      {"output-bin", "face_down", L"Face Down"},
      {"output-bin", "", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterOptionLabel(c.name, c.value), c.label) << c.name << " " << c.value;
  EXPECT_EQ(PrinterOptionCaption("media-source"), L"Paper Source:");
  EXPECT_EQ(PrinterOptionCaption("sides"), L"Two-Sided:");
  EXPECT_EQ(PrinterOptionCaption("finishings"), L"finishings");
}

}  // namespace
