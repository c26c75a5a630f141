// The names proposed for files written from a document other than its own (a printout, a PDF
// export), and the check that keeps them from being written over the file the document was
// opened from.
#pragma once

#include <functional>
#include <string>

// The first free one of `stem` + " (label)" + `extension`, `stem` + " (label 2)" + `extension`,
// `stem` + " (label 3)" + `extension` ...; without a label, of `stem` + `extension`,
// `stem` + " (2)" + `extension` ... The count starts at `first` (1: the name without a number);
// `taken` says whether a name is in use. When every name up to 9999 is taken, the one numbered
// `first` (the save dialog then asks before replacing it).
std::wstring FirstFreeFileName(const std::wstring& stem, const std::wstring& label, const std::wstring& extension,
                               const std::function<bool(const std::wstring&)>& taken, int first = 1);

// The name proposed for a printout of the document read from `source` (its path; empty for a
// document that has none) and called `title`: the title without its extension and " (printed)",
// then ".pdf" or ".ps", in the source's folder ("report (printed).pdf"). When `taken` says a name
// is in use, the next free one of " (printed 2)", " (printed 3)" ... is proposed. An empty title
// is "Untitled".
std::wstring ProposePrintFileName(const std::wstring& source, const std::wstring& title, bool postScript,
                                  const std::function<bool(const std::wstring&)>& taken);

// The name proposed for a PDF export of the document read from `source` (its path; empty for a
// document that has none) and called `title`: the title without a document extension (.lfw, .lfd,
// .pdf) and ".pdf", a name without a folder (the save dialog opens on the document's folder);
// "untitled.pdf" for an empty title. Never the document's own file: for a document opened from
// report.pdf it is the first free one of "report (2).pdf", "report (3).pdf" ... beside it, as
// the file system shows them now.
std::wstring ProposePdfFileName(const std::wstring& source, const std::wstring& title);

// Whether the two paths name one and the same existing file (the same file system and file
// number, so links and other spellings of the path count too); false when either is missing.
bool IsSameFile(const std::wstring& a, const std::wstring& b);
