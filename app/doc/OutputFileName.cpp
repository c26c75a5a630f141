#include "OutputFileName.h"

#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include <lwstr.h>

namespace {

std::wstring NumberedFileName(const std::wstring& stem, const std::wstring& label, const std::wstring& extension,
                              int n) {
  std::wstring mark = label;
  if (n > 1) mark += (label.empty() ? L"" : L" ") + std::to_wstring(n);
  return mark.empty() ? stem + extension : stem + L" (" + mark + L")" + extension;
}

// The folder part of a path, with its closing separator; empty for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"/\\");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

}  // namespace

std::wstring FirstFreeFileName(const std::wstring& stem, const std::wstring& label, const std::wstring& extension,
                               const std::function<bool(const std::wstring&)>& taken, int first) {
  first = std::max(first, 1);
  for (int n = first; n < 10000; ++n) {
    const std::wstring name = NumberedFileName(stem, label, extension, n);
    if (!taken || !taken(name)) return name;
  }
  return NumberedFileName(stem, label, extension, first);
}

std::wstring ProposePrintFileName(const std::wstring& source, const std::wstring& title, bool postScript,
                                  const std::function<bool(const std::wstring&)>& taken) {
  std::wstring name = title;
  if (const size_t slash = name.find_last_of(L"/\\"); slash != std::wstring::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = L"Untitled";
  // A folder that holds thousands of printouts gets the first name again (the save dialog then
  // asks before replacing it).
  return FirstFreeFileName(FolderOf(source) + name, L"printed", postScript ? L".ps" : L".pdf", taken);
}

std::wstring ProposePdfFileName(const std::wstring& source, const std::wstring& title) {
  std::wstring stem = title;
  if (const size_t slash = stem.find_last_of(L"/\\"); slash != std::wstring::npos) stem.erase(0, slash + 1);
  // A title that is a file name loses its extension: report.lfw proposes report.pdf.
  if (const size_t dot = stem.rfind(L'.'); dot != std::wstring::npos && dot > 0) {
    std::wstring ext = stem.substr(dot + 1);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (ext == L"lfw" || ext == L"lfd" || ext == L"pdf") stem.resize(dot);
  }
  if (stem.empty()) return L"untitled.pdf";
  // The export never takes the place of the document's own file (Enter, Enter in the save dialog
  // would replace the user's original): a free numbered name beside it instead.
  const std::wstring folder = FolderOf(source);
  if (source.empty() || !IsSameFile(folder + stem + L".pdf", source)) return stem + L".pdf";
  const auto taken = [&](const std::wstring& name) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(lw::WideToUtf8(name), ec)) ||
           IsSameFile(name, source);
  };
  return FirstFreeFileName(folder + stem, L"", L".pdf", taken, 2).substr(folder.size());
}

bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {}, sb {};
  if (::stat(lw::WideToUtf8(a).c_str(), &sa) != 0 || ::stat(lw::WideToUtf8(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
