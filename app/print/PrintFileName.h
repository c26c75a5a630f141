// The file a file printer writes: the name proposed for it, and the check that keeps a printout
// from being written over the file its document was opened from.
#pragma once

#include <functional>
#include <string>

// The name proposed for a printout of the document read from `source` (its path; empty for a
// document that has none) and called `title`: the title without its extension and " (printed)",
// then ".pdf" or ".ps", in the source's folder ("report (printed).pdf"). When `taken` says a name
// is in use, the next free one of " (printed 2)", " (printed 3)" ... is proposed. An empty title
// is "Untitled".
std::wstring ProposePrintFileName(const std::wstring& source, const std::wstring& title, bool postScript,
                                  const std::function<bool(const std::wstring&)>& taken);

// Whether the two paths name one and the same existing file (the same file system and file
// number, so links and other spellings of the path count too); false when either is missing.
bool IsSameFile(const std::wstring& a, const std::wstring& b);
