// The book's folder: what a new export replaces (only an earlier export's files, by the list the
// book keeps), what it keeps (the user's own, inside the book's folders too), what it asks about
// (the user's files where the book's go), and books in folders where no exchange of folders can
// be made (the root of a mounted drive, file systems without it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include <flarewing/FlipBook.h>
#include <flarewing/SwfExport.h>
#include <win32/lwstr.h>

#include "FlipTestKit.h"
#include "SmallDisk.h"

namespace {

using namespace fliptest;
namespace flip = QorSWFExportingLib;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The user's own files of the folder the export goes into, inside the book's folders too.
const std::map<std::string, std::string> kUsersFiles = {{"js/app.js", "the user's script"},
                                                        {"pages/chapter1.txt", "chapter one"},
                                                        {"notes.txt", "notes"},
                                                        {"sub/keep.txt", "keep"},
                                                        {"ruffle/mine.txt", "mine"},
                                                        {"videos/holiday.mp4", "a clip"}};

// An export with a stand-in answer to the question about the user's files.
struct Asked {
  std::vector<std::vector<std::wstring>> questions;
  bool answer = false;
  bool Export(CPublicationDoc& doc, const fs::path& folder) {
    return SaveDocumentAsSWFFlipPagesAsking(&doc, folder.wstring().c_str(), nullptr,
                                            [this](const std::vector<std::wstring>& inTheWay) {
                                              questions.push_back(inTheWay);
                                              return answer;
                                            });
  }
};

// Renames in which the exchange of folders fails with `exchangeError` and the rename numbered
// `failAt` (from 1; 0: none) fails with EIO; the counts of both kinds go to the counters.
flip::RenameCall RenamesFailing(int exchangeError, int failAt, int* exchanges, int* renames) {
  return [=](const char* from, const char* to, unsigned flags) {
    if (flags & RENAME_EXCHANGE) {
      ++*exchanges;
      errno = exchangeError;
      return -1;
    }
    if (++*renames == failAt) {
      errno = EIO;
      return -1;
    }
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
  };
}

class FlipBookFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { UseStandInPlayer(); }
};

// A folder of the user's with a start page of their own, a script, a chapter in pages/ and more:
// the export refuses without a question (nothing changes), asks with the one file in the way
// (index.html) and leaves everything when the answer is no; with yes it replaces index.html and
// keeps every other file. Later exports replace the earlier book's files (fewer pages: the extra
// ones go) without asking and keep the user's files; a file of the user's that appears where a
// page goes is asked about again.
TEST_F(FlipBookFolderTest, OnlyAnEarlierExportsFilesAreReplacedAndTheUsersAreKept) {
  TempDir out;
  const fs::path book = out.path() / "site";
  for (const auto& [name, text] : kUsersFiles) Write(book / name, text);
  Write(book / "index.html", "the user's start page");
  const auto before = Snapshot(book);
  CPublicationDoc three;
  AddPages(three, 3);

  errno = 0;
  EXPECT_FALSE(SaveDocumentAsSWFFlipPages(&three, book.wstring().c_str(), nullptr));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Snapshot(book), before);
  EXPECT_TRUE(Beside(book).empty());

  Asked no;
  errno = 0;
  EXPECT_FALSE(no.Export(three, book));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(no.questions.size(), 1u);
  EXPECT_EQ(no.questions[0], std::vector<std::wstring>{L"index.html"});
  EXPECT_EQ(Snapshot(book), before);
  EXPECT_TRUE(Beside(book).empty());

  Asked yes;
  yes.answer = true;
  ASSERT_TRUE(yes.Export(three, book)) << strerror(errno);
  ASSERT_EQ(yes.questions.size(), 1u);
  std::set<std::string> want = BookFiles(3);
  for (const auto& [name, text] : kUsersFiles) want.insert(name);
  EXPECT_EQ(FilesBelow(book), want);
  for (const auto& [name, text] : kUsersFiles) EXPECT_EQ(ReadFile(book / name), text) << name;
  EXPECT_EQ(ReadFile(book / "index.html"), flip::FlipResourceText("TXT", 1008));
  EXPECT_TRUE(Beside(book).empty());

  // The book's list names its own files, and only those.
  std::set<std::string> listed;
  ASSERT_TRUE(flip::ReadBookList(book, &listed));
  std::set<std::string> own = BookFiles(3);
  own.erase(".leafwright-book");
  EXPECT_EQ(listed, own);

  // A book of one page over it: no question, pages 2 and 3 go, the user's files stay.
  CPublicationDoc one;
  AddPages(one, 1);
  Asked again;
  ASSERT_TRUE(again.Export(one, book)) << strerror(errno);
  EXPECT_TRUE(again.questions.empty());
  want = BookFiles(1);
  for (const auto& [name, text] : kUsersFiles) want.insert(name);
  EXPECT_EQ(FilesBelow(book), want);
  for (const auto& [name, text] : kUsersFiles) EXPECT_EQ(ReadFile(book / name), text) << name;

  // The user puts a file of theirs where page 2 of the next book goes.
  Write(book / "pages" / "page002.swf", "the user's movie");
  const auto withMovie = Snapshot(book);
  EXPECT_FALSE(SaveDocumentAsSWFFlipPages(&three, book.wstring().c_str(), nullptr));
  EXPECT_EQ(Snapshot(book), withMovie);
  Asked movie;
  EXPECT_FALSE(movie.Export(three, book));
  ASSERT_EQ(movie.questions.size(), 1u);
  EXPECT_EQ(movie.questions[0], std::vector<std::wstring>{L"pages/page002.swf"});
  EXPECT_EQ(Snapshot(book), withMovie);
}

// What stands in the way is named once, at the place where the book needs it: a folder where a
// file goes, a file or a link where a folder goes (not what the folder would hold), a link where
// a file goes. Refused, the folder is as it was; answered yes, the book takes those places and
// everything else of the user's stays.
TEST_F(FlipBookFolderTest, EntriesInTheWayAreNamedAndReplacedOnlyWhenTheUserSaysSo) {
  const struct {
    const char* path;
    const char* kind;  // "folder", "file" or "link"
  } cases[] = {{"index.html", "folder"}, {"xml/Pages.xml", "folder"}, {"ruffle/abc.wasm", "folder"},
               {"pages", "file"},        {"js", "file"},            {"ruffle", "link"},
               {"swf/Main.swf", "link"}, {"pages/page001.swf", "file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.kind);
    TempDir out, elsewhere;
    const fs::path book = out.path() / "book";
    fs::create_directories(book);
    Write(book / "notes.txt", "mine");
    Write(elsewhere.path() / "kept.txt", "not the book's");
    const fs::path at = book / c.path;
    fs::create_directories(at.parent_path());
    if (std::string(c.kind) == "folder") {
      Write(at / "inside.txt", "inside");
    } else if (std::string(c.kind) == "file") {
      Write(at, "a file");
    } else {
      fs::create_directory_symlink(elsewhere.path(), at);
    }
    const auto before = Snapshot(book);
    CPublicationDoc doc;
    AddPages(doc, 1);
    Asked no;
    EXPECT_FALSE(no.Export(doc, book));
    ASSERT_EQ(no.questions.size(), 1u);
    EXPECT_EQ(no.questions[0], std::vector<std::wstring>{lw::Utf8ToWide(c.path)});
    EXPECT_EQ(Snapshot(book), before);

    Asked yes;
    yes.answer = true;
    ASSERT_TRUE(yes.Export(doc, book)) << strerror(errno);
    std::set<std::string> want = BookFiles(1);
    want.insert("notes.txt");
    EXPECT_EQ(FilesBelow(book), want);
    EXPECT_EQ(ReadFile(elsewhere.path() / "kept.txt"), "not the book's") << "a link is replaced, not followed";
    EXPECT_TRUE(Beside(book).empty());
  }
}

// The list is ours: a header line, then the book's files in byte order, one a line. What a list
// claims is taken only where it is a name an export writes, so a list that names the user's files
// (or paths out of the folder) removes none of them.
TEST_F(FlipBookFolderTest, TheBooksListNamesItsFilesAndNeverClaimsTheUsers) {
  EXPECT_EQ(flip::BookListText({"xml/Pages.xml", "index.html", "pages/page001.swf"}),
            "Leafwright flip-book 1\nindex.html\npages/page001.swf\nxml/Pages.xml\n");
  EXPECT_EQ(flip::BookListText({}), "Leafwright flip-book 1\n");

  const struct {
    const char* path;
    bool ours;
  } names[] = {{"index.html", true},           {"swf/Main.swf", true},          {"pages/page001.swf", true},
               {"pages/page1234.swf", true},   {"videos/videos007.flv", true},  {"ruffle/ruffle.js", true},
               {".leafwright-book", true},     {"pages/.page002.swf.lwsave-ab12cd34", true},
               {"..index.html.lwsave-zz00aa11", false},  // the temporary file of ".index.html"
               {".index.html.lwsave-zz00aa11", true},
               {"pages/page01.swf", false},    {"pages/page001.swf.bak", false}, {"pages/chapter1.txt", false},
               {"pages/sub/page001.swf", false}, {"videos/clip.flv", false},     {"ruffle/sub/x.js", false},
               {"ruffle/..", false},           {"ruffle", false},               {"js/app.js", false},
               {"notes.txt", false},           {"../index.html", false},        {"/index.html", false},
               {"", false},                    {".notes.txt.lwsave-ab12cd34", false}};
  for (const auto& n : names) EXPECT_EQ(flip::IsBookPath(n.path), n.ours) << n.path;

  TempDir out;
  const fs::path book = out.path() / "book";
  Write(out.path() / "outside.txt", "outside");
  Write(book / "notes.txt", "mine");
  Write(book / "pages" / "chapter1.txt", "chapter");
  Write(book / "pages" / "page007.swf", "an earlier book's page");
  Write(book / ".leafwright-book",
        "Leafwright flip-book 1\nnotes.txt\npages/chapter1.txt\n../outside.txt\n/etc/hostname\npages/page007.swf\n");
  std::set<std::string> listed;
  ASSERT_TRUE(flip::ReadBookList(book, &listed));
  EXPECT_EQ(listed, std::set<std::string>{"pages/page007.swf"});
  CPublicationDoc doc;
  AddPages(doc, 1);
  ASSERT_TRUE(SaveDocumentAsSWFFlipPages(&doc, book.wstring().c_str(), nullptr)) << strerror(errno);
  std::set<std::string> want = BookFiles(1);
  want.insert({"notes.txt", "pages/chapter1.txt"});
  EXPECT_EQ(FilesBelow(book), want);
  EXPECT_EQ(ReadFile(out.path() / "outside.txt"), "outside");
  EXPECT_EQ(ReadFile(book / ".leafwright-book"),
            "Leafwright flip-book 1\nindex.html\njs/AC_RunActiveContent.js\njs/PopUpWin.js\npages/page001.swf\n"
            "ruffle/LICENSE_MIT\nruffle/abc.wasm\nruffle/core.ruffle.abc.js\nruffle/ruffle.js\nswf/Main.swf\n"
            "swf/Pages.swf\ntxt/Lang.txt\nxml/Pages.xml\n");

  // Not a list of ours (another header, an empty file): nothing is claimed, so the
  // earlier page is the user's and stays.
  for (const std::string& text : {std::string("Other list\npages/page007.swf\n"), std::string()}) {
    TempDir other;
    Write(other.path() / "pages" / "page007.swf", "a page");
    Write(other.path() / ".leafwright-book", text);
    EXPECT_EQ(flip::ReadBookList(other.path(), &listed), false);
    EXPECT_TRUE(listed.empty());
    ASSERT_TRUE(SaveDocumentAsSWFFlipPages(&doc, other.wstr().c_str(), nullptr)) << strerror(errno);
    EXPECT_EQ(ReadFile(other.path() / "pages" / "page007.swf"), "a page");
  }
}

// Where the folders cannot be exchanged (another file system, a file system without the
// exchange, a mount point), the files go in one by one: the export succeeds, the earlier book's
// extra pages go, the user's files stay, nothing is left beside the book or in it.
TEST_F(FlipBookFolderTest, WithoutAnExchangeTheFilesGoInOneByOne) {
  for (int error : {EXDEV, EINVAL, ENOSYS, EBUSY, EPERM}) {
    SCOPED_TRACE(strerror(error));
    TempDir out;
    const fs::path book = out.path() / "book";
    fs::create_directories(book);
    CPublicationDoc three;
    AddPages(three, 3);
    ASSERT_TRUE(SaveDocumentAsSWFFlipPages(&three, book.wstring().c_str(), nullptr));
    for (const auto& [name, text] : kUsersFiles) Write(book / name, text);

    int exchanges = 0, renames = 0;
    flip::FlipExportOptions options;
    options.rename = RenamesFailing(error, 0, &exchanges, &renames);
    CPublicationDoc two;
    AddPages(two, 2, 612.0f, 792.0f);
    ASSERT_TRUE(flip::SaveFlipBook(&two, book.wstring().c_str(), nullptr, options)) << strerror(errno);
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(renames, static_cast<int>(BookFiles(2).size()) - 1) << "each file but the list";
    std::set<std::string> want = BookFiles(2);
    for (const auto& [name, text] : kUsersFiles) want.insert(name);
    EXPECT_EQ(FilesBelow(book), want);
    for (const auto& [name, text] : kUsersFiles) EXPECT_EQ(ReadFile(book / name), text) << name;
    EXPECT_NE(ReadFile(book / "xml/Pages.xml").find("width=\"612\" height=\"792\""), std::string::npos);
    std::set<std::string> listed;
    ASSERT_TRUE(flip::ReadBookList(book, &listed));
    EXPECT_EQ(listed.size(), BookFiles(2).size() - 1);
    EXPECT_TRUE(Beside(book).empty());
  }
}

// A rename that fails on the way (here the fourth) fails the export with its reason; the folder
// then holds the files of both books, all of them named by its list, and the user's files; the
// next export replaces them all without asking and leaves the user's files.
TEST_F(FlipBookFolderTest, AFileByFileReplacementThatFailsIsFinishedByTheNextExport) {
  TempDir out;
  const fs::path book = out.path() / "book";
  fs::create_directories(book);
  CPublicationDoc five;
  AddPages(five, 5);
  ASSERT_TRUE(SaveDocumentAsSWFFlipPages(&five, book.wstring().c_str(), nullptr));
  for (const auto& [name, text] : kUsersFiles) Write(book / name, text);

  int exchanges = 0, renames = 0;
  flip::FlipExportOptions options;
  options.rename = RenamesFailing(EXDEV, 4, &exchanges, &renames);
  CPublicationDoc two;
  AddPages(two, 2);
  errno = 0;
  EXPECT_FALSE(flip::SaveFlipBook(&two, book.wstring().c_str(), nullptr, options));
  EXPECT_EQ(errno, EIO);
  EXPECT_TRUE(Beside(book).empty());
  std::set<std::string> listed;
  ASSERT_TRUE(flip::ReadBookList(book, &listed));
  for (const std::string& file : FilesBelow(book))
    EXPECT_TRUE(listed.count(file) || kUsersFiles.count(file) || file == ".leafwright-book") << file;

  Asked next;
  ASSERT_TRUE(next.Export(two, book)) << strerror(errno);
  EXPECT_TRUE(next.questions.empty());
  std::set<std::string> want = BookFiles(2);
  for (const auto& [name, text] : kUsersFiles) want.insert(name);
  EXPECT_EQ(FilesBelow(book), want);
  for (const auto& [name, text] : kUsersFiles) EXPECT_EQ(ReadFile(book / name), text) << name;
}

// The root of a mounted drive (a tmpfs made for the test): the book is built on the drive and
// published there, over and over, with the user's files kept and nothing left on the drive or in
// the folder that holds the mount point.
TEST_F(FlipBookFolderTest, ABookIsPublishedIntoTheRootOfAMountedDrive) {
  lwtest::SmallDisk disk(32u << 20);
  if (!disk.ok()) GTEST_SKIP() << "no mounted drive on this machine: " << disk.why();
  const fs::path root = disk.path();
  // Nothing of the book's beside the mount point (the folder holding it is shared with others).
  const auto nothingBeside = [&root] {
    const std::string hidden = "." + root.filename().string() + ".lwbook-";
    for (const auto& e : fs::directory_iterator(root.parent_path()))
      if (e.path().filename().string().rfind(hidden, 0) == 0) return false;
    return true;
  };
  CPublicationDoc three;
  AddPages(three, 3);
  ASSERT_TRUE(SaveDocumentAsSWFFlipPages(&three, root.wstring().c_str(), nullptr)) << strerror(errno);
  EXPECT_EQ(FilesBelow(root), BookFiles(3));
  for (const auto& [name, text] : kUsersFiles) Write(root / name, text);

  CPublicationDoc one;
  AddPages(one, 1);
  ASSERT_TRUE(SaveDocumentAsSWFFlipPages(&one, root.wstring().c_str(), nullptr)) << strerror(errno);
  std::set<std::string> want = BookFiles(1);
  for (const auto& [name, text] : kUsersFiles) want.insert(name);
  EXPECT_EQ(FilesBelow(root), want);
  for (const auto& [name, text] : kUsersFiles) EXPECT_EQ(ReadFile(root / name), text) << name;
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(root)) top.insert(e.path().filename().string());
  EXPECT_EQ(top, (std::set<std::string>{".leafwright-book", "index.html", "js", "notes.txt", "pages", "ruffle", "sub",
                                        "swf", "txt", "videos", "xml"}));
  EXPECT_TRUE(nothingBeside());

  // A failing page leaves the book on the drive as it was.
  const auto before = Snapshot(root);
  flip::FlipExportOptions failing;
  failing.writePage = [](flip::SwfExportContext& ctx, int index, const std::string& path) {
    return index != 1 && flip::WritePageMovie(ctx, index, path);
  };
  EXPECT_FALSE(flip::SaveFlipBook(&three, root.wstring().c_str(), nullptr, failing));
  EXPECT_EQ(Snapshot(root), before);
}

}  // namespace
