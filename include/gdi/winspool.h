// Printers and printer device contexts.
//
// A printer context draws into a page of the paper's size at the printer's resolution, with
// every GDI call a memory context takes; EndPage sends the page to the document being printed.
// A document goes to the file named by DOCINFOW::lpszOutput (a PDF file, or PostScript when
// the name ends in ".ps") or, without one, to the CUPS printer the context was made for (as a
// PDF job carrying the user's options for that printer, the copies, and the paper and source
// of the settings). Printers and their defaults come from CUPS (libcups, loaded when present): with no
// CUPS or no printer the list is empty, and the paper defaults to Letter or A4 by the locale.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wingdi.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// dmFields bits.
#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_YRESOLUTION 0x00002000u
#define DM_FORMNAME 0x00010000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

// The printer settings this layer knows (paper sizes in tenths of a millimetre, resolution in
// dots per inch). Fields not flagged in dmFields take the printer's defaults.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  DWORD dmFields;
  short dmOrientation;
  short dmPaperLength;
  short dmPaperWidth;
  short dmCopies;
  short dmPrintQuality;  // x resolution
  short dmYResolution;
  WCHAR dmFormName[CCHFORMNAME];
  // The paper source, as CUPS names it ("tray-1", "manual"); empty: the printer's choice.
  WCHAR dmMediaSource[CCHFORMNAME];
};
typedef DEVMODEW* LPDEVMODEW;

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;  // a file to print to, or null for the printer
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

#define SP_ERROR (-1)

// The resolution a printer context uses when the settings name none.
constexpr int kLwDefaultPrinterDpi = 300;

extern "C" {
// A printer context for `device` (a printer name; it is only looked up when a document goes to
// the printer) with `devMode` (null: the printer's defaults). driver and port are ignored. Null
// when the paper or resolution cannot make a page.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
// A positive job number, or SP_ERROR (no context, a document already open, an output that
// cannot be written, no printer name without an output file).
int StartDocW(HDC hdc, const DOCINFOW* info);
// A white page; > 0, or SP_ERROR outside a document or inside a page.
int StartPage(HDC hdc);
// The page drawn since StartPage joins the document; > 0, or SP_ERROR.
int EndPage(HDC hdc);
// Finishes the document and hands it to its file or printer; > 0, or SP_ERROR (a page left
// open is ended first).
int EndDoc(HDC hdc);
// Drops the document (nothing is written or printed).
int AbortDoc(HDC hdc);
}

// CUPS printers: the names, and the default printer's name (empty when none).
void LwEnumPrinters(std::vector<std::wstring>* names, std::wstring* defaultName);
// The settings of a printer: one copy, and its paper, orientation, resolution and paper source
// as the user's defaults for it (lpoptions) or else the printer's own give them ("media",
// "orientation-requested", "printer-resolution", "media-source"); without those, the paper of
// the locale, portrait, kLwDefaultPrinterDpi and no source. The name is copied into
// dmDeviceName (cut to fit).
void LwGetPrinterDefaults(LPCWSTR device, DEVMODEW* out);

// One option of a CUPS printer: its name ("sides"), the values the printer supports, in its
// order, and the value in use (the user's default, else the printer's; may be empty).
// Values are as CUPS spells them: keywords ("two-sided-long-edge", "iso_a4_210x297mm"),
// resolutions as "600dpi" or "600x300dpi", print-quality and orientation-requested as numbers.
// labels: one per value (UTF-8), the name CUPS gives the value in the user's language (its
// cupsLocalizeDestMedia for papers, cupsLocalizeDestValue for other values), the driver's own
// name where the printer's driver names it ("Bypass Tray" for "multi-tray"); empty where
// neither names it. borderless: one per value of "media", whether the paper is the driver's
// borderless one (empty for other options).
struct LwPrinterOption {
  std::string name;
  std::vector<std::string> values;
  std::string value;
  std::vector<std::string> labels;
  std::vector<bool> borderless;
};
// The driver options a CUPS printer supports, of media, media-source, media-type, sides,
// print-quality, print-color-mode, printer-resolution and output-bin (in that order; an option
// the printer does not offer, or offers with one value, is left out). A paper source's value in
// use is the user's default, else the printer's (its media-source-default, else its driver's
// default tray). False, with out empty, when CUPS is missing or does not know the printer.
bool LwGetPrinterOptions(LPCWSTR device, std::vector<LwPrinterOption>* out);
// Stores name=value pairs as the user's defaults for a CUPS printer, the way lpoptions does
// (the per-user lpoptions file; root's go to the server's). Print jobs to the printer carry
// them. False, with nothing stored, when CUPS is missing, the printer is unknown, a name is
// empty or the file cannot be written.
bool LwSetPrinterOptions(LPCWSTR device, const std::vector<std::pair<std::string, std::string>>& options);
// A resolution value ("600dpi", "600x300dpi", "118dpcm") in dots per inch; false when it is none.
bool LwResolutionFromText(const char* text, int* xDpi, int* yDpi);
// The paper of a locale name such as "en_US.UTF-8" (Letter in the Americas that use it, else
// A4), in tenths of a millimetre; null or empty: the process's locale variables
// (LC_ALL, LC_PAPER, LANG).
void LwDefaultPaperForLocale(const char* locale, short* widthTenthsMm, short* lengthTenthsMm);
// A self-describing media name ("na_letter_8.5x11in", "iso_a4_210x297mm") in tenths of a
// millimetre; false when the name carries no size.
bool LwPaperFromMediaName(const char* media, short* widthTenthsMm, short* lengthTenthsMm);
