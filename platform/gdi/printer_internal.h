// The printer side of a device context (printer.cpp).
#pragma once

#include <cairo.h>
#include <winspool.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lwgdi {

struct PrinterJob {
  DEVMODEW dm{};
  std::wstring device;
  int dpiX = 0, dpiY = 0;
  int width = 0, height = 0;  // the page in printer pixels
  double widthPt = 0, heightPt = 0;
  // The open document, if any.
  cairo_surface_t* surface = nullptr;
  std::string path;
  std::string title;
  bool toPrinter = false;
  bool inPage = false;
  bool failed = false;
  int pages = 0;
};

// What a printer's PPD (its driver's description) tells of the paper sources and papers: each
// in the driver's order, with the driver's own name (UTF-8), and its default source.
struct PpdChoice {
  std::string keyword;  // "1Tray", "Letter.Borderless"
  std::string text;     // "Tray 1"; empty when the driver gives none
};
struct PpdDriver {
  std::vector<PpdChoice> sources;
  std::string defaultSource;
  std::vector<PpdChoice> papers;
  // Per paper: its size and the part of it the printer can print on, in points (empty sizes when
  // the PPD does not give them).
  std::vector<std::pair<double, double>> paperSizes;
  std::vector<bool> paperBorderless;
};
// Reads the text of a PPD; lines it does not understand are passed over, and a text of any bytes
// gives at most what it holds.
PpdDriver ParsePpd(std::string_view text);

// Null when the settings make no page.
PrinterJob* NewPrinterJob(LPCWSTR device, const DEVMODEW* devMode);
// Drops an open document (its file too when it was bound for a printer).
void DeletePrinterJob(PrinterJob* job);

}  // namespace lwgdi
