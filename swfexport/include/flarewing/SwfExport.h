// Flip-book export of publication documents (libFlarewing.so): the entry the publishing command
// calls and two folder helpers.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CQorCommonProgress;
namespace Quirebook {
class CPublicationDoc;
}

// Writes the flip-book package of the document into outputFolder (which must exist; a final '/'
// is optional): index.html, the viewer (swf/), the page list (xml/Pages.xml), the texts (txt/),
// the scripts (js/), the Flash player for browsers (ruffle/), one movie a page (pages/) and the
// video clips as FLV (videos/), and the list of these files (.leafwright-book). Without an
// installed player nothing is written and the call fails (FlipBookPlayerInstalled tells why). The
// start page is index.html in that folder. The progress (null allowed) runs from 0 to 1 inside
// the caller's range. True only when every part of the package was written; the video
// conversions are finished (or given up) before the call returns, and a clip that cannot be
// converted does not fail the export.
// The folder keeps everything that is not a file of an earlier export (by the earlier book's
// list), inside the book's folders too. Where such an entry of the user's stands at a path the
// book writes, nothing is written and the call fails with EEXIST (SaveDocumentAsSWFFlipPagesAsking
// asks instead). The package is built in a hidden folder on the folder's file system and replaces
// the earlier book whole at the end (file by file where the file system cannot exchange folders,
// as at the root of a mounted drive), so a failed or killed export leaves the earlier book as it
// was; on failure errno tells why (ENOSPC: the disk is full).
bool SaveDocumentAsSWFFlipPages(Quirebook::CPublicationDoc* document, const wchar_t* outputFolder,
                                CQorCommonProgress* progress);

// Asked with the paths (relative to the folder, '/' between folders) of the user's own entries
// that stand where the book's files go; true replaces them.
using FlipBookReplaceQuestion = std::function<bool(const std::vector<std::wstring>& inTheWay)>;
// SaveDocumentAsSWFFlipPages that asks before replacing files of the user's (an empty question
// refuses, as SaveDocumentAsSWFFlipPages does).
bool SaveDocumentAsSWFFlipPagesAsking(Quirebook::CPublicationDoc* document, const wchar_t* outputFolder,
                                      CQorCommonProgress* progress, const FlipBookReplaceQuestion& replaceUsersFiles);

// True when the Flash player that every package carries is installed; otherwise false, and
// *message (when not null) is the sentence that tells the user what is missing and where it was
// looked for.
bool FlipBookPlayerInstalled(std::wstring* message);

// True when a regular file, or any other entry that is not a folder, lies anywhere below the
// folder. Symbolic links are entries of their own, never followed. False when there is none or
// the folder cannot be listed.
bool bFolderHasFiles(const wchar_t* folder);

// Deletes every entry below the folder (a symbolic link is removed itself, what it points to is
// left alone); with removeFolder, the emptied folders and the folder itself go too. Stops at the
// first entry that cannot be removed. False when anything failed, also when the folder exists but
// cannot be listed; true for a folder that does not exist.
bool bRemoveAllFiles(const wchar_t* folder, bool removeFolder);
