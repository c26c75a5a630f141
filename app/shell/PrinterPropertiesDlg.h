// A printer's properties: paper, orientation and resolution, and for a CUPS printer the driver
// options it supports (paper source and type, two-sided printing, print quality, colour,
// output tray), each shown only when the printer offers a choice.
#pragma once

#include <afxwin.h>
#include <afxdialog.h>

#include <string>
#include <utility>
#include <vector>

#include <PrinterOptions.h>
#include <winspool.h>

class CPrinterPropertiesDlg : public CDialog {
 public:
  enum { IDD = 374 };
  // The driver options the dialog can show beside paper and resolution, in the order shown.
  static constexpr const char* kExtraOptions[] = {"media-source", "media-type", "sides",
                                                   "print-quality", "print-color-mode", "output-bin"};
  static constexpr int kFirstExtraCombo = 1010;  // then one id per entry of kExtraOptions

  // Edits a copy of dm; options are the printer's (LwGetPrinterOptions; empty for a printer
  // that has none, such as a file printer). After IDOK, Settings() and Options() hold the choice.
  explicit CPrinterPropertiesDlg(const DEVMODEW& dm, CWnd* pParent = nullptr);
  CPrinterPropertiesDlg(const DEVMODEW& dm, std::vector<LwPrinterOption> options, CWnd* pParent = nullptr);
  const DEVMODEW& Settings() const { return m_dm; }
  // The choice as the printer's option values, to store as its defaults: its paper and
  // resolution when the printer lists them, the orientation, and each driver option shown.
  const std::vector<std::pair<std::string, std::string>>& Options() const { return m_chosen; }
  // Whether the resolution is one the printer lists (else it is the program's drawing
  // resolution only).
  bool PrinterResolution() const { return m_printerResolution; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  DEVMODEW m_dm;
  std::vector<LwPrinterOption> m_options;
  std::vector<PrinterPaper> m_papers;
  std::vector<int> m_resolutions;     // dpi, one per entry of the resolution list
  std::vector<std::string> m_resolutionValues;  // the printer's values, when it lists them
  bool m_printerResolution = false;
  std::vector<const LwPrinterOption*> m_extra;  // per extra row: the option shown, or null
  std::vector<std::pair<std::string, std::string>> m_chosen;
};
