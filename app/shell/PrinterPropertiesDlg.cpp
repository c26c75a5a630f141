#include "PrinterPropertiesDlg.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include <AppPrinter.h>

namespace {

enum { IDC_PAPER = 1001, IDC_PORTRAIT = 1002, IDC_LANDSCAPE = 1003, IDC_RESOLUTION = 1004, IDC_FIRST_LABEL = 1020 };
constexpr int kExtraCount = static_cast<int>(std::size(CPrinterPropertiesDlg::kExtraOptions));
const int kProgramResolutions[] = {150, 300, 600};
// Rows of the dialog, in dialog units: the first extra row's top and the step between rows. A
// label stands 3 units below its combo box's top (2 below a radio button's), on the line of the
// field's text.
constexpr int kExtraTop = 63, kRowStep = 18;

using lwmfc::DialogItemTemplate;
#define LW_EXTRA_ROW(k)                                                                                            \
  {lwmfc::dlgStatic, IDC_FIRST_LABEL + (k), L"", 7, kExtraTop + 3 + kRowStep * (k), 60, 10, SS_LEFT},              \
  {lwmfc::dlgComboBox, CPrinterPropertiesDlg::kFirstExtraCombo + (k), L"", 70, kExtraTop + kRowStep * (k), 130, 100, \
   WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST}
const DialogItemTemplate kItems[] = {
    {lwmfc::dlgStatic, -1, L"Paper:", 7, 10, 60, 10, SS_LEFT},
    {lwmfc::dlgComboBox, IDC_PAPER, L"", 70, 7, 130, 100, WS_TABSTOP | CBS_DROPDOWNLIST},
    {lwmfc::dlgStatic, -1, L"Orientation:", 7, 30, 60, 10, SS_LEFT},
    {lwmfc::dlgButton, IDC_PORTRAIT, L"Portrait", 70, 27, 60, 12, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
    {lwmfc::dlgButton, IDC_LANDSCAPE, L"Landscape", 135, 27, 65, 12, BS_AUTORADIOBUTTON},
    {lwmfc::dlgStatic, -1, L"Resolution:", 7, 48, 60, 10, SS_LEFT},
    {lwmfc::dlgComboBox, IDC_RESOLUTION, L"", 70, 45, 130, 100, WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST},
    LW_EXTRA_ROW(0), LW_EXTRA_ROW(1), LW_EXTRA_ROW(2), LW_EXTRA_ROW(3), LW_EXTRA_ROW(4), LW_EXTRA_ROW(5),
    {lwmfc::dlgButton, IDOK, L"OK", 94, kExtraTop + 5, 50, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {lwmfc::dlgButton, IDCANCEL, L"Cancel", 150, kExtraTop + 5, 50, 14, WS_TABSTOP | BS_PUSHBUTTON},
};
#undef LW_EXTRA_ROW
const lwmfc::DialogTemplate kTemplate = {L"Printer Properties", 207, kExtraTop + 26, L"MS Shell Dlg", 8, kItems,
                                         static_cast<int>(sizeof kItems / sizeof kItems[0])};
const bool kRegistered = lwmfc::RegisterDialogTemplate(CPrinterPropertiesDlg::IDD, &kTemplate);

}  // namespace

CPrinterPropertiesDlg::CPrinterPropertiesDlg(const DEVMODEW& dm, CWnd* pParent)
    : CPrinterPropertiesDlg(dm, {}, pParent) {}

CPrinterPropertiesDlg::CPrinterPropertiesDlg(const DEVMODEW& dm, std::vector<LwPrinterOption> options, CWnd* pParent)
    : CDialog(IDD, pParent), m_dm(dm), m_options(std::move(options)) {
  (void)kRegistered;
  m_papers = PrinterPapers(m_options);
  if (const LwPrinterOption* res = FindPrinterOption(m_options, "printer-resolution")) {
    for (const std::string& v : res->values) {
      int x = 0, y = 0;
      // The page is drawn at the resolution: one the drawing can take.
      if (!LwResolutionFromText(v.c_str(), &x, &y) || x < 72 || y < 72 || x > 1200 || y > 1200) continue;
      m_resolutions.push_back(x);
      m_resolutionValues.push_back(v);
    }
  }
  m_printerResolution = m_resolutions.size() >= 2;
  if (!m_printerResolution) {
    m_resolutions.assign(std::begin(kProgramResolutions), std::end(kProgramResolutions));
    m_resolutionValues.clear();
  }
  for (const char* name : kExtraOptions) m_extra.push_back(FindPrinterOption(m_options, name));
}

BOOL CPrinterPropertiesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_PAPER))) {
    for (const PrinterPaper& p : m_papers) paper->AddString(p.label.c_str());
    paper->SetCurSel(FindPrinterPaper(m_papers, m_dm));
  }
  CheckRadioButton(IDC_PORTRAIT, IDC_LANDSCAPE, m_dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_LANDSCAPE : IDC_PORTRAIT);
  if (auto* res = static_cast<CComboBox*>(GetDlgItem(IDC_RESOLUTION))) {
    int sel = -1;
    for (size_t i = 0; i < m_resolutions.size(); ++i) {
      res->AddString((std::to_wstring(m_resolutions[i]) + L" dpi").c_str());
      if (m_resolutions[i] == m_dm.dmPrintQuality && sel < 0) sel = static_cast<int>(i);
    }
    if (sel < 0) {
      const auto at = std::find(m_resolutions.begin(), m_resolutions.end(), kLwDefaultPrinterDpi);
      sel = at != m_resolutions.end() ? static_cast<int>(at - m_resolutions.begin()) : 0;
    }
    res->SetCurSel(sel);
  }
  // The driver options the printer offers, one row each, one under the other.
  int shown = 0;
  for (int k = 0; k < kExtraCount; ++k) {
    CWnd* label = GetDlgItem(IDC_FIRST_LABEL + k);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kFirstExtraCombo + k));
    if (!label || !combo) continue;
    const LwPrinterOption* o = m_extra[static_cast<size_t>(k)];
    if (!o) {
      label->ShowWindow(SW_HIDE);
      combo->ShowWindow(SW_HIDE);
      continue;
    }
    label->SetWindowText(PrinterOptionCaption(o->name).c_str());
    // The paper source the settings name (as Print Setup chose it), else the printer's.
    std::string current = o->value;
    if (o->name == "media-source" && (m_dm.dmFields & DM_DEFAULTSOURCE) && m_dm.dmMediaSource[0]) {
      current.clear();
      for (const wchar_t* c = m_dm.dmMediaSource; c != m_dm.dmMediaSource + CCHFORMNAME && *c; ++c)
        current += static_cast<char>(*c);
    }
    int sel = 0;
    for (size_t i = 0; i < o->values.size(); ++i) {
      combo->AddString(PrinterValueLabel(*o, i).c_str());
      if (o->values[i] == current) sel = static_cast<int>(i);
    }
    combo->SetCurSel(sel);
    // Moved up to the row it takes among those shown.
    for (CWnd* w : {label, static_cast<CWnd*>(combo)}) {
      CRect r;
      w->GetWindowRect(&r);
      ScreenToClient(&r);
      CRect step(0, 0, 0, kRowStep * (k - shown));
      MapDialogRect(&step);
      w->MoveWindow(r.left, r.top - step.bottom, r.Width(), r.Height());
    }
    ++shown;
  }
  // The buttons under the last row, the dialog as tall as what it shows.
  CRect step(0, 0, 0, kRowStep * shown);
  MapDialogRect(&step);
  for (int id : {IDOK, IDCANCEL}) {
    if (CWnd* w = GetDlgItem(id)) {
      CRect r;
      w->GetWindowRect(&r);
      ScreenToClient(&r);
      w->MoveWindow(r.left, r.top + step.bottom, r.Width(), r.Height());
    }
  }
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + step.bottom, SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

void CPrinterPropertiesDlg::OnOK() {
  m_chosen.clear();
  auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_PAPER));
  const int p = paper ? paper->GetCurSel() : -1;
  if (p >= 0 && p < static_cast<int>(m_papers.size())) {
    const PrinterPaper& chosen = m_papers[static_cast<size_t>(p)];
    ApplyPrinterPaper(m_dm, chosen);
    if (FindPrinterOption(m_options, "media"))
      m_chosen.emplace_back("media", std::string(chosen.form.begin(), chosen.form.end()));
  }
  const bool landscape = IsDlgButtonChecked(IDC_LANDSCAPE) == BST_CHECKED;
  m_dm.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  m_chosen.emplace_back("orientation-requested", landscape ? "4" : "3");
  auto* res = static_cast<CComboBox*>(GetDlgItem(IDC_RESOLUTION));
  const int r = res ? res->GetCurSel() : -1;
  if (r >= 0 && r < static_cast<int>(m_resolutions.size())) {
    m_dm.dmPrintQuality = m_dm.dmYResolution = static_cast<short>(m_resolutions[static_cast<size_t>(r)]);
    if (m_printerResolution) m_chosen.emplace_back("printer-resolution", m_resolutionValues[static_cast<size_t>(r)]);
  }
  m_dm.dmFields |= DM_ORIENTATION | DM_PRINTQUALITY | DM_YRESOLUTION;
  for (int k = 0; k < kExtraCount; ++k) {
    const LwPrinterOption* o = m_extra[static_cast<size_t>(k)];
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kFirstExtraCombo + k));
    const int sel = combo ? combo->GetCurSel() : -1;
    if (!o || sel < 0 || sel >= static_cast<int>(o->values.size())) continue;
    m_chosen.emplace_back(o->name, o->values[static_cast<size_t>(sel)]);
    if (o->name == "media-source") {
      const std::wstring source(o->values[static_cast<size_t>(sel)].begin(), o->values[static_cast<size_t>(sel)].end());
      const size_t n = std::min<size_t>(source.size(), CCHFORMNAME - 1);
      std::wmemcpy(m_dm.dmMediaSource, source.data(), n);
      m_dm.dmMediaSource[n] = 0;
      m_dm.dmFields |= DM_DEFAULTSOURCE;
    }
  }
  CDialog::OnOK();
}
