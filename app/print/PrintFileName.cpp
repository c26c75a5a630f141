#include "PrintFileName.h"

#include <sys/stat.h>

#include <lwstr.h>

std::wstring ProposePrintFileName(const std::wstring& source, const std::wstring& title, bool postScript,
                                  const std::function<bool(const std::wstring&)>& taken) {
  const size_t cut = source.find_last_of(L"/\\");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : source.substr(0, cut + 1);
  std::wstring name = title;
  if (const size_t slash = name.find_last_of(L"/\\"); slash != std::wstring::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = L"Untitled";
  const std::wstring extension = postScript ? L".ps" : L".pdf";
  const std::wstring first = folder + name + L" (printed)" + extension;
  if (!taken || !taken(first)) return first;
  // A folder that holds thousands of printouts gets the first name again (the save dialog then
  // asks before replacing it).
  for (int n = 2; n < 10000; ++n) {
    const std::wstring next = folder + name + L" (printed " + std::to_wstring(n) + L")" + extension;
    if (!taken(next)) return next;
  }
  return first;
}

bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa {}, sb {};
  if (::stat(lw::WideToUtf8(a).c_str(), &sa) != 0 || ::stat(lw::WideToUtf8(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
