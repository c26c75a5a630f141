// The program's printer: the printers CUPS offers, the one in use and its settings. With no
// printer the settings still name a paper (Letter or A4 by the locale) for the preview.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <winspool.h>

// The two printers that are always there, after the installed ones: they print the sheets into
// a PDF or a PostScript file that the user names.
inline constexpr const wchar_t* kPrintToPdfFile = L"Print to File (PDF)";
inline constexpr const wchar_t* kPrintToPsFile = L"Print to File (PostScript)";
bool IsFilePrinter(const std::wstring& name);

class CAppPrinter {
 public:
  // Reads the printer list (the installed printers, then the two file printers); the default
  // printer (else the first installed one, else the PDF file printer) becomes the one in use.
  void Load();
  // Uses a printer of the list: with the settings it had when the program last left it in this
  // session (the choices made for it stay with it), else its defaults; the printer in use keeps
  // its settings. False for a name not in the list.
  bool Select(const std::wstring& name);
  // Uses a printer with the given settings (the name must be a printer of the list); the one
  // left keeps its settings for the session.
  bool Use(const std::wstring& name, const DEVMODEW& dm);
  // The printer in use takes its defaults again (after they were changed).
  void Reload();
  // The settings a printer of the list would be used with (see Select).
  DEVMODEW SettingsFor(const std::wstring& name) const;

  const std::vector<std::wstring>& Printers() const { return m_printers; }
  const std::wstring& Current() const { return m_current; }
  bool HasPrinter() const { return !m_current.empty(); }
  // Whether some real printer is installed (the file printers are always there).
  bool HasInstalledPrinter() const { return m_nInstalled > 0; }
  bool PrintsToFile() const { return IsFilePrinter(m_current); }
  DEVMODEW& Settings() { return m_dm; }
  const DEVMODEW& Settings() const { return m_dm; }
  // The paper in printer pixels (the paper of the printer when the settings name none).
  SIZE PaperPixels() const;

 private:
  // The printer in use leaves its settings behind for the session.
  void Leave(const std::wstring& next);

  std::vector<std::wstring> m_printers;
  std::wstring m_current;
  std::map<std::wstring, DEVMODEW> m_kept;  // the settings of the printers left, by name
  size_t m_nInstalled = 0;
  DEVMODEW m_dm{};
};

CAppPrinter& GetAppPrinter();

// The papers offered in the printer's properties (sizes in tenths of a millimetre).
struct PaperChoice {
  const wchar_t* name;
  short width, length;
};
const std::vector<PaperChoice>& PaperChoices();
// The entry of PaperChoices with the settings' paper (either way round), or -1.
int FindPaperChoice(const DEVMODEW& dm);
// Sets the paper, orientation and resolution of dm (all flagged as set); a paper index out of
// range keeps the paper.
void ApplyPrinterChoice(DEVMODEW& dm, int paper, bool landscape, int dpi);
