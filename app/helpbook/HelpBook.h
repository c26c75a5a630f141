// The program's help book, made at build time from the ribbon's tables, its string table and the
// main window's keys (one source for the window and its help): a contents page, a page for the
// File button, each tab, each group and each command (caption, status-bar prompt, shortcut, where
// it is), a page of the keys, and the project (.hhp) with its contents (.hhc) and index (.hhk) as
// the toolkit's help window reads them. A command's contents item carries its help context,
// HID_BASE_COMMAND + its id, so that context help opens its page.
#pragma once

#include <afxwin.h>

#include <filesystem>
#include <string>
#include <vector>

// The project file's name.
inline constexpr const char* kHelpBookProject = "Leafwright.hhp";

// The page of a command ("cmd_57637.html"), a tab or group ("tab_108.html", "group_314.html").
std::string HelpCommandPage(UINT nId);

// A ribbon string split into its fields: the status-bar prompt (the description), the caption
// with its '&' marks taken out, and an edit's label.
struct HelpStrings {
  std::wstring prompt, caption, label;
};
HelpStrings HelpStringsOf(UINT nId);

// Writes the book into dir (made when missing). False, with the reason, when a file cannot be
// written.
bool WriteHelpBook(const std::filesystem::path& dir, std::string& error);

// Where the program looks for its book, in order: help/ beside the executable (the build tree),
// share/leafwright/help beside the executable's folder (an installation moved as a whole), and the
// data folder the installation was made for.
std::vector<std::filesystem::path> HelpBookCandidates(const std::filesystem::path& programFolder);
// The first candidate that is a file; the first candidate when none is.
std::filesystem::path FindHelpBook(const std::filesystem::path& programFolder);
