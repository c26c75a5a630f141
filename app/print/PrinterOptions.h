// What the printer dialogs show of a CUPS printer's options: the papers a printer offers, and a
// caption and a label for each option and value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <winspool.h>

// A paper a printer offers: its label, the name it goes by in the settings' form name (the
// printer's media name for a CUPS printer, else the label) and its size in tenths of a millimetre.
struct PrinterPaper {
  std::wstring label;
  std::wstring form;
  short width = 0, length = 0;
};
// The papers of options' "media" values that carry a size, in their order; when none does (a
// file printer, no CUPS), the program's own papers (PaperChoices). A paper's label is the name
// CUPS gives it in the user's language, else (CUPS has no name for it, or gives its size only)
// the program's; a borderless paper says so ("Letter (borderless)").
std::vector<PrinterPaper> PrinterPapers(const std::vector<LwPrinterOption>& options);
// The index of the settings' paper among papers: the same form name, else the same size either
// way round; -1 when none.
int FindPrinterPaper(const std::vector<PrinterPaper>& papers, const DEVMODEW& dm);
// Sets the settings' paper (flagged as set).
void ApplyPrinterPaper(DEVMODEW& dm, const PrinterPaper& paper);

// The option among options with that name, or null.
const LwPrinterOption* FindPrinterOption(const std::vector<LwPrinterOption>& options, const char* name);
// The caption of an option's row ("Paper Source:"); the name itself for one not known here.
std::wstring PrinterOptionCaption(const std::string& name);
// The label of an option's value: a paper's name ("A4", "US Letter"), a resolution ("600 dpi"),
// a known keyword's words ("Long Edge", "Grayscale"), else the keyword in words ("tray-1":
// "Tray 1").
std::wstring PrinterOptionLabel(const std::string& name, const std::string& value);
// The label of the option's i-th value as the printer names it (LwPrinterOption::labels: the
// driver's or CUPS's name, "Bypass Tray"), else PrinterOptionLabel.
std::wstring PrinterValueLabel(const LwPrinterOption& option, size_t i);
