#include "PrintSetupDlg.h"

#include <algorithm>
#include <cwchar>

#include <AppPrinter.h>

namespace {

using lwmfc::DialogItemTemplate;
// A label stands 3 dialog units below its combo box's top, on the line of the field's text.
const DialogItemTemplate kItems[] = {
    {lwmfc::dlgButton, -1, L"Printer", 7, 4, 246, 32, BS_GROUPBOX},
    {lwmfc::dlgStatic, -1, L"Name:", 15, 20, 36, 10, SS_LEFT},
    {lwmfc::dlgComboBox, CPrintSetupDlg::IDC_PRINTER, L"", 54, 17, 191, 100, WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST},
    {lwmfc::dlgButton, -1, L"Paper", 7, 40, 166, 50, BS_GROUPBOX},
    {lwmfc::dlgStatic, -1, L"Size:", 15, 56, 36, 10, SS_LEFT},
    {lwmfc::dlgComboBox, CPrintSetupDlg::IDC_PAPER, L"", 54, 53, 111, 100, WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST},
    {lwmfc::dlgStatic, -1, L"Source:", 15, 74, 36, 10, SS_LEFT},
    {lwmfc::dlgComboBox, CPrintSetupDlg::IDC_SOURCE, L"", 54, 71, 111, 100, WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST},
    {lwmfc::dlgButton, -1, L"Orientation", 179, 40, 74, 50, BS_GROUPBOX},
    {lwmfc::dlgButton, CPrintSetupDlg::IDC_PORTRAIT, L"Portrait", 187, 54, 60, 12,
     WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
    {lwmfc::dlgButton, CPrintSetupDlg::IDC_LANDSCAPE, L"Landscape", 187, 71, 60, 12, BS_AUTORADIOBUTTON},
    {lwmfc::dlgButton, IDOK, L"OK", 147, 98, 50, 14, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
    {lwmfc::dlgButton, IDCANCEL, L"Cancel", 203, 98, 50, 14, WS_TABSTOP | BS_PUSHBUTTON},
};
const lwmfc::DialogTemplate kTemplate = {L"Print Setup", 260, 119, L"MS Shell Dlg", 8, kItems,
                                         static_cast<int>(sizeof kItems / sizeof kItems[0])};
const bool kRegistered = lwmfc::RegisterDialogTemplate(CPrintSetupDlg::IDD, &kTemplate);

}  // namespace

BEGIN_MESSAGE_MAP(CPrintSetupDlg, CDialog)
  ON_CBN_SELCHANGE(CPrintSetupDlg::IDC_PRINTER, &CPrintSetupDlg::OnPrinterChanged)
END_MESSAGE_MAP()

CPrintSetupDlg::CPrintSetupDlg(const CAppPrinter& printer, CWnd* pParent)
    : CDialog(IDD, pParent), m_printer(printer), m_printers(printer.Printers()), m_name(printer.Current()),
      m_dm(printer.Settings()) {
  (void)kRegistered;
}

BOOL CPrintSetupDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PRINTER))) {
    for (const std::wstring& name : m_printers) list->AddString(name.c_str());
    const auto at = std::find(m_printers.begin(), m_printers.end(), m_name);
    list->SetCurSel(at != m_printers.end() ? static_cast<int>(at - m_printers.begin()) : -1);
  }
  ShowPrinter();
  return TRUE;
}

void CPrintSetupDlg::ShowPrinter() {
  std::vector<LwPrinterOption> options;
  if (!IsFilePrinter(m_name)) LwGetPrinterOptions(m_name.c_str(), &options);
  m_papers = PrinterPapers(options);
  if (auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_PAPER))) {
    paper->ResetContent();
    for (const PrinterPaper& p : m_papers) paper->AddString(p.label.c_str());
    paper->SetCurSel(FindPrinterPaper(m_papers, m_dm));
  }
  m_sources.clear();
  std::vector<std::wstring> labels;
  std::string current;
  if (const LwPrinterOption* source = FindPrinterOption(options, "media-source")) {
    m_sources = source->values;
    for (size_t i = 0; i < source->values.size(); ++i) labels.push_back(PrinterValueLabel(*source, i));
    // The user's default, else the printer's.
    current = source->value;
  }
  if (m_dm.dmFields & DM_DEFAULTSOURCE) {
    const wchar_t* end = std::find(m_dm.dmMediaSource, m_dm.dmMediaSource + CCHFORMNAME, L'\0');
    if (end != m_dm.dmMediaSource) {
      current.clear();
      for (const wchar_t* c = m_dm.dmMediaSource; c != end; ++c) current += static_cast<char>(*c);
    }
  }
  if (auto* source = static_cast<CComboBox*>(GetDlgItem(IDC_SOURCE))) {
    source->ResetContent();
    int sel = m_sources.empty() ? -1 : 0;
    for (size_t i = 0; i < m_sources.size(); ++i) {
      source->AddString(labels[i].c_str());
      if (m_sources[i] == current) sel = static_cast<int>(i);
    }
    source->SetCurSel(sel);
    source->EnableWindow(!m_sources.empty());
  }
  CheckRadioButton(IDC_PORTRAIT, IDC_LANDSCAPE, m_dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_LANDSCAPE : IDC_PORTRAIT);
}

void CPrintSetupDlg::OnPrinterChanged() {
  auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_PRINTER));
  const int sel = list ? list->GetCurSel() : -1;
  if (sel < 0 || sel >= static_cast<int>(m_printers.size())) return;
  m_name = m_printers[static_cast<size_t>(sel)];
  m_dm = m_printer.SettingsFor(m_name);
  ShowPrinter();
}

void CPrintSetupDlg::OnOK() {
  auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_PAPER));
  const int p = paper ? paper->GetCurSel() : -1;
  if (p >= 0 && p < static_cast<int>(m_papers.size())) ApplyPrinterPaper(m_dm, m_papers[static_cast<size_t>(p)]);
  m_dm.dmOrientation = IsDlgButtonChecked(IDC_LANDSCAPE) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  m_dm.dmFields |= DM_ORIENTATION;
  auto* source = static_cast<CComboBox*>(GetDlgItem(IDC_SOURCE));
  const int s = source ? source->GetCurSel() : -1;
  m_dm.dmMediaSource[0] = 0;
  m_dm.dmFields &= ~DM_DEFAULTSOURCE;
  if (s >= 0 && s < static_cast<int>(m_sources.size())) {
    const std::string& value = m_sources[static_cast<size_t>(s)];
    const size_t n = std::min<size_t>(value.size(), CCHFORMNAME - 1);
    for (size_t i = 0; i < n; ++i) m_dm.dmMediaSource[i] = static_cast<unsigned char>(value[i]);
    m_dm.dmMediaSource[n] = 0;
    m_dm.dmFields |= DM_DEFAULTSOURCE;
  }
  CDialog::OnOK();
}
