// Print Setup: the printer the program prints with (the CUPS printers and the two file
// printers), its paper, paper source (when the printer has a choice) and orientation. OK makes
// that the program's printer; Cancel changes nothing.
#pragma once

#include <afxwin.h>
#include <afxdialog.h>

#include <string>
#include <vector>

#include <PrinterOptions.h>
#include <winspool.h>

class CAppPrinter;

class CPrintSetupDlg : public CDialog {
 public:
  enum { IDD = 1538 };
  enum { IDC_PRINTER = 1001, IDC_PAPER = 1002, IDC_SOURCE = 1003, IDC_PORTRAIT = 1004, IDC_LANDSCAPE = 1005 };
  // Starts from the printer in use and its settings.
  explicit CPrintSetupDlg(const CAppPrinter& printer, CWnd* pParent = nullptr);
  // After IDOK: the printer chosen and its settings.
  const std::wstring& Printer() const { return m_name; }
  const DEVMODEW& Settings() const { return m_dm; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  // Another printer: its settings (as the program keeps them for this session) and papers.
  afx_msg void OnPrinterChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPrinter();

  const CAppPrinter& m_printer;
  std::vector<std::wstring> m_printers;
  std::wstring m_name;
  DEVMODEW m_dm;
  std::vector<PrinterPaper> m_papers;
  std::vector<std::string> m_sources;
};
