#include "PrinterOptions.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <map>

#include <lwstr.h>

#include "AppPrinter.h"

namespace {

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The names of the papers known by their media name without the size ("iso_a4").
const std::map<std::string, const wchar_t*>& PaperNames() {
  static const std::map<std::string, const wchar_t*> names = {
      {"na_letter", L"Letter"},       {"na_legal", L"Legal"},           {"na_ledger", L"Tabloid"},
      {"na_executive", L"Executive"}, {"na_invoice", L"Statement"},     {"na_index-4x6", L"Index Card 4 x 6"},
      {"na_number-10", L"Envelope #10"}, {"na_monarch", L"Envelope Monarch"}, {"iso_a3", L"A3"},
      {"iso_a4", L"A4"},              {"iso_a5", L"A5"},                {"iso_a6", L"A6"},
      {"iso_b4", L"B4"},              {"iso_b5", L"B5"},                {"jis_b4", L"B4 (JIS)"},
      {"jis_b5", L"B5 (JIS)"},        {"iso_c5", L"Envelope C5"},       {"iso_c6", L"Envelope C6"},
      {"iso_dl", L"Envelope DL"},     {"jpn_hagaki", L"Postcard"},
  };
  return names;
}

}  // namespace

std::vector<PrinterPaper> PrinterPapers(const std::vector<LwPrinterOption>& options) {
  std::vector<PrinterPaper> out;
  if (const LwPrinterOption* media = FindPrinterOption(options, "media")) {
    for (size_t i = 0; i < media->values.size(); ++i) {
      const std::string& value = media->values[i];
      if (value.starts_with("custom_")) continue;  // the limits of a custom size, not a paper
      PrinterPaper p;
      if (!LwPaperFromMediaName(value.c_str(), &p.width, &p.length) || value.size() >= CCHFORMNAME) continue;
      const std::wstring cups = i < media->labels.size() ? lw::Utf8ToWide(media->labels[i]) : std::wstring();
      std::wstring own = PrinterOptionLabel("media", value);
      // A driver's own paper of a known size (a borderless Letter, "oe_letter-borderless_...") by
      // the name of that size.
      if (!own.empty() && std::iswdigit(own[0]))
        for (const PaperChoice& c : PaperChoices())
          if (c.width == p.width && c.length == p.length) own = c.name;
      // CUPS gives a paper only its size ("8.5 x 11 \"") where it has no names in the user's
      // language; the program's name reads better then.
      const bool sizeOnly = cups.empty() || std::iswdigit(cups[0]);
      const bool named = own.empty() || !std::iswdigit(own[0]);
      p.label = sizeOnly && (named || cups.empty()) ? own : cups;
      if (i < media->borderless.size() && media->borderless[i]) {
        std::wstring folded = p.label;
        for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(c));
        if (folded.find(L"borderless") == std::wstring::npos) p.label += L" (borderless)";
      }
      p.form = Widen(value);
      out.push_back(std::move(p));
    }
  }
  if (out.empty())
    for (const PaperChoice& c : PaperChoices()) out.push_back({c.name, c.name, c.width, c.length});
  return out;
}

int FindPrinterPaper(const std::vector<PrinterPaper>& papers, const DEVMODEW& dm) {
  const wchar_t* end = std::find(dm.dmFormName, dm.dmFormName + CCHFORMNAME, L'\0');
  const std::wstring form(dm.dmFormName, end);
  for (size_t i = 0; i < papers.size(); ++i)
    if (!form.empty() && papers[i].form == form) return static_cast<int>(i);
  for (size_t i = 0; i < papers.size(); ++i) {
    const PrinterPaper& p = papers[i];
    if ((p.width == dm.dmPaperWidth && p.length == dm.dmPaperLength) ||
        (p.width == dm.dmPaperLength && p.length == dm.dmPaperWidth))
      return static_cast<int>(i);
  }
  return -1;
}

void ApplyPrinterPaper(DEVMODEW& dm, const PrinterPaper& paper) {
  dm.dmPaperWidth = paper.width;
  dm.dmPaperLength = paper.length;
  const size_t n = std::min<size_t>(paper.form.size(), CCHFORMNAME - 1);
  std::wmemcpy(dm.dmFormName, paper.form.data(), n);
  dm.dmFormName[n] = 0;
  dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
}

const LwPrinterOption* FindPrinterOption(const std::vector<LwPrinterOption>& options, const char* name) {
  for (const LwPrinterOption& o : options)
    if (o.name == name) return &o;
  return nullptr;
}

std::wstring PrinterOptionCaption(const std::string& name) {
  static const std::map<std::string, const wchar_t*> captions = {
      {"media", L"Paper:"},           {"media-source", L"Paper Source:"},    {"media-type", L"Paper Type:"},
      {"sides", L"Two-Sided:"},       {"print-quality", L"Print Quality:"}, {"print-color-mode", L"Color:"},
      {"printer-resolution", L"Resolution:"}, {"output-bin", L"Output Tray:"},
  };
  const auto it = captions.find(name);
  return it != captions.end() ? it->second : Widen(name);
}

std::wstring PrinterOptionLabel(const std::string& name, const std::string& value) {
  static const std::map<std::pair<std::string, std::string>, const wchar_t*> known = {
      {{"sides", "one-sided"}, L"Off"},
      {{"sides", "two-sided-long-edge"}, L"Long Edge"},
      {{"sides", "two-sided-short-edge"}, L"Short Edge"},
      {{"print-quality", "3"}, L"Draft"},
      {{"print-quality", "4"}, L"Normal"},
      {{"print-quality", "5"}, L"High"},
      {{"print-color-mode", "monochrome"}, L"Grayscale"},
      {{"print-color-mode", "bi-level"}, L"Black and White"},
      {{"print-color-mode", "color"}, L"Color"},
      {{"print-color-mode", "auto"}, L"Automatic"},
      {{"print-color-mode", "auto-monochrome"}, L"Automatic Grayscale"},
      {{"print-color-mode", "process-monochrome"}, L"Process Grayscale"},
      {{"media-source", "auto"}, L"Automatic"},
      {{"media-source", "manual"}, L"Manual Feed"},
  };
  if (const auto it = known.find({name, value}); it != known.end()) return it->second;
  if (name == "printer-resolution") {
    int x = 0, y = 0;
    if (LwResolutionFromText(value.c_str(), &x, &y)) {
      wchar_t text[48];
      if (x == y) std::swprintf(text, 48, L"%d dpi", x);
      else std::swprintf(text, 48, L"%d x %d dpi", x, y);
      return text;
    }
  }
  if (name == "media") {
    short w = 0, l = 0;
    if (LwPaperFromMediaName(value.c_str(), &w, &l)) {
      const size_t cut = value.rfind('_');
      const auto it = PaperNames().find(value.substr(0, cut));
      if (it != PaperNames().end()) return it->second;
      wchar_t text[64];
      std::swprintf(text, 64, L"%g x %g mm", w / 10.0, l / 10.0);
      return text;
    }
  }
  // The keyword in words: "tray-1" -> "Tray 1", "photographic-glossy" -> "Photographic Glossy".
  std::wstring out;
  bool start = true;
  for (char c : value) {
    if (c == '-' || c == '_') {
      out += L' ';
      start = true;
      continue;
    }
    out += start && c >= 'a' && c <= 'z' ? static_cast<wchar_t>(c - 'a' + 'A') : static_cast<wchar_t>(static_cast<unsigned char>(c));
    start = false;
  }
  return out;
}

std::wstring PrinterValueLabel(const LwPrinterOption& option, size_t i) {
  if (i < option.labels.size() && !option.labels[i].empty()) return lw::Utf8ToWide(option.labels[i]);
  return i < option.values.size() ? PrinterOptionLabel(option.name, option.values[i]) : std::wstring();
}
