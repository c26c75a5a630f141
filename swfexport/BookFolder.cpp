// The book's folder: the list a book keeps of the files its export wrote, the hidden folder a new
// book is built in, the user's entries that stand where the book goes, and the replacement of an
// earlier book (one exchange of folders where the file system allows it, else file by file).
#include "flarewing/FlipBook.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <win32/lwreplace.h>

namespace fs = std::filesystem;

namespace QorSWFExportingLib {

namespace {

constexpr std::string_view kListHeader = "Leafwright flip-book 1\n";
// No book lists more than this; a longer file is not ours.
constexpr std::uintmax_t kMaxListBytes = 16u << 20;

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// `name` is "<prefix><3 or more digits><suffix>".
bool NumberedName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() < prefix.size() + 3 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  return AllDigits(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

// The file a replacement's temporary file (".<file>.lwsave-" and 8 digits or small letters) is
// for; empty when `name` is none.
std::string_view ReplacedName(std::string_view name) {
  constexpr std::string_view kMark = ".lwsave-";
  constexpr size_t kDigits = 8;
  if (name.size() < 2 + kMark.size() + kDigits || name[0] != '.') return {};
  const size_t mark = name.size() - kDigits - kMark.size();
  if (name.substr(mark, kMark.size()) != kMark) return {};
  for (size_t i = name.size() - kDigits; i < name.size(); ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z'))) return {};
  return name.substr(1, mark - 1);
}

// How the hidden folders of the book folder called `book` begin: ".<book>.lwbook-", the name cut
// (whole UTF-8 characters) to leave room for the digits within the file system's name limit.
std::string StagingPrefix(std::string book) {
  constexpr size_t kMaxBook = 200;
  if (book.size() > kMaxBook) {
    size_t cut = kMaxBook;
    while (cut > 0 && (static_cast<unsigned char>(book[cut]) & 0xC0) == 0x80) --cut;
    book.resize(cut);
  }
  return "." + book + ".lwbook-";
}

// Whether `name` is one MakeStagingFolder makes for the book folder called `book`: its prefix and
// 16 lower-case hexadecimal digits.
bool IsStagingName(const std::string& name, const std::string& book) {
  const std::string head = StagingPrefix(book);
  if (name.size() != head.size() + 16 || name.compare(0, head.size(), head) != 0) return false;
  for (size_t i = head.size(); i < name.size(); ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  return true;
}

// A folder of a book's (at its top), where the files an export writes lie.
bool IsBookFolder(std::string_view name) {
  for (std::string_view folder : {"pages", "videos", "ruffle", "swf", "xml", "txt", "js"})
    if (name == folder) return true;
  return false;
}

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// "a/b" below `root` as a path.
fs::path Below(const fs::path& root, const std::string& relative) { return relative.empty() ? root : root / relative; }

std::string Join(const std::string& folder, const std::string& name) { return folder.empty() ? name : folder + "/" + name; }

// Moves into `target` what the folder `old` (an earlier book, or a folder a killed export left)
// holds that `ours` does not claim, at the same relative place, where the target has nothing yet;
// folders that the target has too are walked into. What is left is removed with `old`.
void MoveBackBelow(const fs::path& old, const fs::path& target, const std::string& relative,
                   const std::function<bool(const std::string&)>& ours) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(Below(old, relative), ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  for (const fs::path& entry : entries) {
    const std::string path = Join(relative, entry.filename().string());
    const fs::path there = Below(target, path);
    if (IsRealFolder(entry)) {
      // A folder the target lacks moves whole, unless it is one of the book's own (the only
      // places a file `ours` claims can be): that one is made there and walked into, and goes
      // again when it is left empty.
      const bool bookFolder = relative.empty() && IsBookFolder(path);
      if (!Exists(there) && !bookFolder) {
        std::error_code moveError;
        fs::rename(entry, there, moveError);
        continue;
      }
      const bool made = !Exists(there) && ::mkdir(there.c_str(), 0755) == 0;
      if (made || IsRealFolder(there)) MoveBackBelow(old, target, path, ours);
      std::error_code removeError;
      if (made) fs::remove(there, removeError);  // only when empty
      continue;
    }
    if (ours(path) || Exists(there)) continue;
    std::error_code moveError;
    fs::rename(entry, there, moveError);
  }
}

// The claim of a folder's list: its files; without a list, every name an export writes.
std::function<bool(const std::string&)> ClaimOf(const fs::path& folder) {
  auto listed = std::make_shared<std::set<std::string>>();
  if (!ReadBookList(folder, listed.get())) return [](const std::string& path) { return IsBookPath(path); };
  return [listed](const std::string& path) {
    return path == kBookListName || ReplacedName(path) == kBookListName || listed->count(path) > 0;
  };
}

void ReleaseOldBook(const fs::path& old, const fs::path& target, const std::function<bool(const std::string&)>& ours) {
  MoveBackBelow(old, target, "", ours);
  std::error_code ec;
  fs::remove_all(old, ec);
}

// Every entry below `root` (folders before what they hold), as relative paths.
void Walk(const fs::path& root, const std::string& relative, std::vector<std::pair<std::string, bool>>* out) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(Below(root, relative), ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    const std::string path = Join(relative, entry.filename().string());
    const bool folder = IsRealFolder(entry);
    out->emplace_back(path, folder);
    if (folder) Walk(root, path, out);
  }
}

int DefaultRename(const char* from, const char* to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

// The new book's files go in one by one, each renamed over its place; the list in the folder
// claims the earlier book's files and the new ones until the last is in, so that an export
// killed on the way leaves nothing the next one takes for the user's. The files the new book
// lacks go last.
bool ReplaceFileByFile(const fs::path& staging, const fs::path& target, const std::set<std::string>& earlier,
                       const std::vector<std::string>& inTheWay, const RenameCall& rename) {
  std::vector<std::pair<std::string, bool>> entries;
  Walk(staging, "", &entries);
  std::set<std::string> files;
  for (const auto& [path, folder] : entries)
    if (!folder && path != kBookListName) files.insert(path);
  std::set<std::string> both = earlier;
  both.insert(files.begin(), files.end());
  if (!lw::ReplaceFileContents((target / kBookListName).string(), BookListText(both))) return false;
  // What the user agreed to have replaced goes first: a folder cannot be renamed over.
  for (const std::string& path : inTheWay) {
    std::error_code ec;
    fs::remove_all(Below(target, path), ec);
    if (ec) {
      errno = ec.value();
      return false;
    }
  }
  // The page list and the start page go in last, so a reader meets the new pages through them.
  std::stable_partition(entries.begin(), entries.end(), [](const auto& e) {
    return e.first != "index.html" && e.first != "xml/Pages.xml" && e.first != kBookListName;
  });
  for (const auto& [path, folder] : entries) {
    if (path == kBookListName) continue;
    const fs::path there = Below(target, path);
    if (folder) {
      if (!IsRealFolder(there) && ::mkdir(there.c_str(), 0755) != 0) return false;
      continue;
    }
    if (rename((staging / path).c_str(), there.c_str(), 0) != 0) return false;
  }
  for (const std::string& path : earlier) {
    if (files.count(path)) continue;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(Below(target, path), ec))) fs::remove(Below(target, path), ec);
  }
  if (!lw::ReplaceFileContents((target / kBookListName).string(), BookListText(files))) return false;
  // What a killed export left of the list's replacement.
  std::error_code ec;
  for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    if (ReplacedName(it->path().filename().string()) == kBookListName && it->is_regular_file(statError))
      fs::remove(it->path(), statError);
  }
  return true;
}

}  // namespace

bool IsBookPath(std::string_view path) {
  static constexpr std::string_view kFixed[] = {"index.html",   "swf/Main.swf", "swf/Pages.swf",
                                                "xml/Pages.xml", "txt/Lang.txt", "js/AC_RunActiveContent.js",
                                                "js/PopUpWin.js", kBookListName};
  for (std::string_view fixed : kFixed)
    if (path == fixed) return true;
  const size_t slash = path.find('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.find('/') != std::string_view::npos) return false;
  // The temporary file a killed replacement left is the export's when its file is.
  if (const std::string_view replaced = ReplacedName(name); !replaced.empty())
    return IsBookPath(folder.empty() ? std::string(replaced) : std::string(folder) + "/" + std::string(replaced));
  if (folder == "pages") return NumberedName(name, "page", ".swf");
  if (folder == "videos") return NumberedName(name, "videos", ".flv");
  if (folder == "ruffle") return !name.empty() && name != "." && name != "..";
  return false;
}

std::string BookListText(const std::set<std::string>& files) {
  std::string text(kListHeader);
  for (const std::string& file : files) text += file + "\n";
  return text;
}

bool ReadBookList(const fs::path& folder, std::set<std::string>* files) {
  files->clear();
  const fs::path path = folder / kBookListName;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxListBytes) return false;
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return false;
  if (!text.starts_with(kListHeader)) return false;
  size_t at = kListHeader.size();
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    // Only names an export writes are taken from it: a list never claims the user's own files.
    if (IsBookPath(line) && line != kBookListName) files->insert(std::string(line));
    at = end + 1;
  }
  return true;
}

StagingFolder::~StagingFolder() {
  if (fd >= 0) ::close(fd);
}

namespace {

// Makes a new hidden folder for the book `target` in `parent` and locks it. 1 when made, 0 when
// the folder was made on another file system than `device` (and removed again), -1 on failure
// (errno set).
int MakeStagingIn(const fs::path& parent, const std::string& book, dev_t device, StagingFolder* staging) {
  std::random_device random;
  for (int attempt = 0; attempt < 32; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
    const fs::path path = parent / (StagingPrefix(book) + suffix);
    if (::mkdir(path.c_str(), 0755) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    // Another export's clean-up may have taken the folder between its making and the lock: it is
    // then gone, and the next name is tried.
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
      ::close(fd);
      continue;
    }
    if (held.st_dev != device) {
      ::close(fd);
      ::rmdir(path.c_str());
      return 0;
    }
    staging->path = path.string();
    staging->fd = fd;
    return 1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool MakeStagingFolder(const fs::path& target, StagingFolder* staging) {
  struct stat folder {};
  if (::stat(target.c_str(), &folder) != 0) return false;
  const std::string book = target.filename().string();
  // Beside the book, where the finished book can take the earlier one's place in one exchange;
  // a folder that is the root of a mounted file system, or whose parent may not be written,
  // gets it inside instead, on its own file system.
  if (MakeStagingIn(target.parent_path(), book, folder.st_dev, staging) > 0) {
    staging->beside = true;
    return true;
  }
  staging->beside = false;
  return MakeStagingIn(target, book, folder.st_dev, staging) > 0;
}

void RemoveStaleStagingFolders(const fs::path& target) {
  const std::string book = target.filename().string();
  std::vector<fs::path> stale;
  for (const fs::path& where : {target.parent_path(), target}) {
    std::error_code ec;
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statError;
      if (IsStagingName(it->path().filename().string(), book) && fs::is_directory(it->symlink_status(statError)))
        stale.push_back(it->path());
    }
  }
  for (const fs::path& folder : stale) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ReleaseOldBook(folder, target, ClaimOf(folder));
    ::close(fd);
  }
}

std::vector<std::string> EntriesInTheWay(const fs::path& staging, const fs::path& target,
                                         const std::set<std::string>& earlier) {
  std::vector<std::pair<std::string, bool>> entries;
  Walk(staging, "", &entries);
  std::vector<std::string> found;
  std::string skipBelow;  // a folder already named: what it holds is not named again
  for (const auto& [path, folder] : entries) {
    if (path == kBookListName) continue;
    if (!skipBelow.empty() && path.starts_with(skipBelow)) continue;
    const fs::path there = Below(target, path);
    if (!Exists(there)) continue;
    std::error_code ec;
    if (folder ? IsRealFolder(there) : (earlier.count(path) && fs::is_regular_file(fs::symlink_status(there, ec))))
      continue;
    found.push_back(path);
    skipBelow = path + "/";
  }
  return found;
}

bool ReplaceBook(const StagingFolder& staging, const fs::path& target, const std::set<std::string>& earlier,
                 const std::vector<std::string>& inTheWay, const RenameCall& renameCall) {
  const RenameCall& rename = renameCall ? renameCall : RenameCall(DefaultRename);
  if (staging.beside) {
    // The earlier book is held too, so that while it waits under the hidden name for its removal
    // no other export takes it for one that a killed export left.
    const int old = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (old >= 0) ::flock(old, LOCK_EX | LOCK_NB);
    // The new folder takes the earlier one's permissions (and owner, where the process may).
    struct stat folder {};
    if (old >= 0 && ::fstat(old, &folder) == 0) {
      ::fchmod(staging.fd, folder.st_mode & 07777);
      (void)!::fchown(staging.fd, folder.st_uid, folder.st_gid);
    }
    const bool swapped = rename(staging.path.c_str(), target.c_str(), RENAME_EXCHANGE) == 0;
    if (swapped) {
      // What the earlier folder held that is no file of the earlier book (the user's own, and
      // folders of theirs inside the book's) goes into the new one; the rest is removed.
      ReleaseOldBook(staging.path, target, [&earlier](const std::string& path) {
        return path == kBookListName || ReplacedName(path) == kBookListName || earlier.count(path) > 0;
      });
    }
    if (old >= 0) ::close(old);
    if (swapped) return true;
    // No exchange here (a file system without it, a mount point, another file system): the
    // files go in one by one below.
  }
  return ReplaceFileByFile(staging.path, target, earlier, inTheWay, rename);
}

}  // namespace QorSWFExportingLib
