// Printer contexts over a page bitmap, documents written through cairo's PDF and PostScript
// surfaces, and CUPS (loaded with dlopen, so that the layer runs where CUPS is missing).
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <winspool.h>

#include "gdi_internal.h"
#include "printer_internal.h"

namespace {

std::string ToUtf8(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x110000) {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::wstring FromUtf8(const char* s) {
  std::wstring out;
  if (!s) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    out += static_cast<wchar_t>(c);
  }
  return out;
}

// The parts of the CUPS client library used here, as its documented C interface gives them.
struct CupsOption {
  char* name;
  char* value;
};
struct CupsDest {
  char* name;
  char* instance;
  int is_default;
  int num_options;
  CupsOption* options;
};
// A paper as CUPS describes it (cups_size_t): its media name, then its size and margins in
// hundredths of a millimetre.
struct CupsSize {
  char media[128];
  int width, length, bottom, left, right, top;
};
struct Cups {
  int (*getDests)(CupsDest**) = nullptr;
  void (*freeDests)(int, CupsDest*) = nullptr;
  int (*printFile)(const char*, const char*, const char*, int, CupsOption*) = nullptr;
  const char* (*getOption)(const char*, int, CupsOption*) = nullptr;
  bool ok = false;
  // The printer's own options and the user's defaults (a server connection of null is the
  // default server; the destination information and attributes are opaque here).
  CupsDest* (*getDest)(const char*, const char*, int, CupsDest*) = nullptr;
  int (*addOption)(const char*, const char*, int, CupsOption**) = nullptr;
  int (*setDests2)(void*, int, CupsDest*) = nullptr;
  void* (*copyDestInfo)(void*, CupsDest*) = nullptr;
  void (*freeDestInfo)(void*) = nullptr;
  void* (*findDestSupported)(void*, CupsDest*, void*, const char*) = nullptr;
  void* (*findDestDefault)(void*, CupsDest*, void*, const char*) = nullptr;
  int (*ippGetCount)(void*) = nullptr;
  int (*ippGetValueTag)(void*) = nullptr;
  const char* (*ippGetString)(void*, int, const char**) = nullptr;
  int (*ippGetInteger)(void*, int) = nullptr;
  int (*ippGetResolution)(void*, int, int*, int*) = nullptr;
  bool options = false;
  // The names CUPS gives papers and option values in the user's language, and the driver's
  // description (PPD) of a queue; each may be missing (older CUPS), and is then not asked.
  const char* (*localizeDestValue)(void*, CupsDest*, void*, const char*, const char*) = nullptr;
  const char* (*localizeDestMedia)(void*, CupsDest*, void*, unsigned, CupsSize*) = nullptr;
  int (*getDestMediaByName)(void*, CupsDest*, void*, const char*, unsigned, CupsSize*) = nullptr;
  void* (*httpConnect2)(const char*, int, void*, int, int, int, int, int*) = nullptr;
  void (*httpClose)(void*) = nullptr;
  const char* (*server)() = nullptr;
  int (*ippPort)() = nullptr;
  int (*encryption)() = nullptr;
  const char* (*getPPD2)(void*, const char*) = nullptr;
};

// cupsGetDestMediaByName's flag for the borderless form of a paper.
constexpr unsigned kCupsMediaBorderless = 0x01;

const Cups& CupsLibrary() {
  static Cups cups = [] {
    Cups c;
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    auto bind = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); };
    bind(c.getDests, "cupsGetDests");
    bind(c.freeDests, "cupsFreeDests");
    bind(c.printFile, "cupsPrintFile");
    bind(c.getOption, "cupsGetOption");
    c.ok = c.getDests && c.freeDests && c.printFile && c.getOption;
    bind(c.getDest, "cupsGetDest");
    bind(c.addOption, "cupsAddOption");
    bind(c.setDests2, "cupsSetDests2");
    bind(c.copyDestInfo, "cupsCopyDestInfo");
    bind(c.freeDestInfo, "cupsFreeDestInfo");
    bind(c.findDestSupported, "cupsFindDestSupported");
    bind(c.findDestDefault, "cupsFindDestDefault");
    bind(c.ippGetCount, "ippGetCount");
    bind(c.ippGetValueTag, "ippGetValueTag");
    bind(c.ippGetString, "ippGetString");
    bind(c.ippGetInteger, "ippGetInteger");
    bind(c.ippGetResolution, "ippGetResolution");
    bind(c.localizeDestValue, "cupsLocalizeDestValue");
    bind(c.localizeDestMedia, "cupsLocalizeDestMedia");
    bind(c.getDestMediaByName, "cupsGetDestMediaByName");
    bind(c.httpConnect2, "httpConnect2");
    bind(c.httpClose, "httpClose");
    bind(c.server, "cupsServer");
    bind(c.ippPort, "ippPort");
    bind(c.encryption, "cupsEncryption");
    bind(c.getPPD2, "cupsGetPPD2");
    c.options = c.ok && c.getDest && c.addOption && c.setDests2 && c.copyDestInfo && c.freeDestInfo &&
                c.findDestSupported && c.findDestDefault && c.ippGetCount && c.ippGetValueTag && c.ippGetString &&
                c.ippGetInteger && c.ippGetResolution;
    return c;
  }();
  return cups;
}

// The destinations CUPS lists (the user's defaults merged in), freed on leaving.
struct Dests {
  const Cups& cups = CupsLibrary();
  CupsDest* list = nullptr;
  int n = 0;
  Dests() {
    if (cups.ok) n = cups.getDests(&list);
    if (n < 0 || !list) n = 0;
  }
  ~Dests() {
    if (list) cups.freeDests(n, list);
  }
  Dests(const Dests&) = delete;
  Dests& operator=(const Dests&) = delete;
  // The queue itself (not one of its instances), or null.
  CupsDest* Find(const std::string& name) const {
    for (int i = 0; i < n; ++i)
      if (!list[i].instance && list[i].name && name == list[i].name) return &list[i];
    return nullptr;
  }
};

// A connection to the user's CUPS server, closed on leaving; null when it cannot be made (the
// calls that take one then use CUPS's default connection, and the papers go unnamed).
struct Connection {
  const Cups& cups;
  void* http = nullptr;
  explicit Connection(const Cups& c) : cups(c) {
    if (!cups.httpConnect2 || !cups.httpClose || !cups.server || !cups.ippPort || !cups.encryption) return;
    const char* host = cups.server();
    // Family unspecified, blocking, 30 s to connect.
    if (host && *host) http = cups.httpConnect2(host, cups.ippPort(), nullptr, 0, cups.encryption(), 1, 30000, nullptr);
  }
  ~Connection() {
    if (http) cups.httpClose(http);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

// The driver's description of a queue, as the server hands it out (none for a queue without
// one, or one past 16 MB).
lwgdi::PpdDriver ReadDriver(const Cups& cups, void* http, const char* queue) {
  if (!cups.getPPD2 || !queue) return {};
  const char* file = cups.getPPD2(http, queue);
  if (!file || !*file) return {};
  const std::string path = file;
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (in && size > 0 && size <= (16 << 20)) {
      text.resize(static_cast<size_t>(size));
      if (!in.read(text.data(), size)) text.clear();
    }
  }
  unlink(path.c_str());
  return lwgdi::ParsePpd(text);
}

// The PPD's papers line up with the printer's media values (the server lists one value per
// page size of the driver, in its order, and the custom size's limits apart): per value, the
// index of the driver's paper, or -1 when they do not line up.
std::vector<int> DriverPapers(const lwgdi::PpdDriver& driver, const std::vector<std::string>& values) {
  std::vector<int> out(values.size(), -1), fixed;
  for (size_t i = 0; i < values.size(); ++i)
    if (!values[i].starts_with("custom_")) fixed.push_back(static_cast<int>(i));
  if (fixed.size() != driver.papers.size()) return out;
  for (size_t j = 0; j < fixed.size(); ++j) {
    short w = 0, l = 0;
    const auto& [pw, pl] = driver.paperSizes[j];
    // Tenths of a millimetre of the paper as the driver gives it in points; within a millimetre.
    if (!LwPaperFromMediaName(values[static_cast<size_t>(fixed[j])].c_str(), &w, &l) ||
        std::abs(pw * 254.0 / 72.0 - w) > 10 || std::abs(pl * 254.0 / 72.0 - l) > 10)
      return std::vector<int>(values.size(), -1);
  }
  for (size_t j = 0; j < fixed.size(); ++j) out[static_cast<size_t>(fixed[j])] = static_cast<int>(j);
  return out;
}

// The names of an option's values (see LwPrinterOption::labels) and, for papers, which are
// borderless; for paper sources the driver's default when neither the user nor the printer
// names one.
void NameValues(const Cups& cups, void* http, CupsDest* dest, void* info, const lwgdi::PpdDriver& driver,
                LwPrinterOption& option) {
  const size_t n = option.values.size();
  option.labels.assign(n, std::string());
  if (option.name == "media") {
    option.borderless.assign(n, false);
    const std::vector<int> papers = DriverPapers(driver, option.values);
    for (size_t i = 0; i < n; ++i) {
      if (papers[i] >= 0) option.borderless[i] = driver.paperBorderless[static_cast<size_t>(papers[i])];
      // The paper's name needs a connection of the caller's own.
      if (!http || !cups.getDestMediaByName || !cups.localizeDestMedia) continue;
      const unsigned flags = option.borderless[i] ? kCupsMediaBorderless : 0;
      CupsSize size{};
      if (!cups.getDestMediaByName(http, dest, info, option.values[i].c_str(), flags, &size)) continue;
      size.media[sizeof size.media - 1] = 0;
      if (const char* name = cups.localizeDestMedia(http, dest, info, flags, &size)) option.labels[i] = name;
    }
    return;
  }
  for (size_t i = 0; i < n && cups.localizeDestValue; ++i) {
    const char* name = cups.localizeDestValue(http, dest, info, option.name.c_str(), option.values[i].c_str());
    // CUPS gives the value back when it has no name for it.
    if (name && *name && option.values[i] != name) option.labels[i] = name;
  }
  // The driver's own names of its trays, in the order the server lists them.
  if (option.name == "media-source" && driver.sources.size() == n) {
    for (size_t i = 0; i < n; ++i)
      if (!driver.sources[i].text.empty()) option.labels[i] = driver.sources[i].text;
    if (option.value.empty())
      for (size_t i = 0; i < n; ++i)
        if (driver.sources[i].keyword == driver.defaultSource) option.value = option.values[i];
  }
}

// IPP value tags read here.
constexpr int kIppInteger = 0x21, kIppEnum = 0x23, kIppResolution = 0x32, kIppResPerCm = 4;

// The i-th value of an attribute as an option value (see LwPrinterOption); empty for a value
// of another kind.
std::string OptionValue(const Cups& cups, void* attr, int i) {
  const int tag = cups.ippGetValueTag(attr);
  if (tag == kIppInteger || tag == kIppEnum) return std::to_string(cups.ippGetInteger(attr, i));
  if (tag == kIppResolution) {
    int y = 0, units = 0;
    const int x = cups.ippGetResolution(attr, i, &y, &units);
    if (x <= 0 || y <= 0) return {};
    const char* unit = units == kIppResPerCm ? "dpcm" : "dpi";
    return x == y ? std::to_string(x) + unit : std::to_string(x) + "x" + std::to_string(y) + unit;
  }
  const char* s = cups.ippGetString(attr, i, nullptr);
  return s ? s : "";
}

// The options whose values this layer reads and stores for a printer's settings.
constexpr const char* kDriverOptions[] = {"media", "media-source", "media-type", "sides", "print-quality",
                                          "print-color-mode", "printer-resolution", "output-bin"};

void CopyName(WCHAR* dst, size_t n, const std::wstring& src) {
  const size_t len = std::min(src.size(), n - 1);
  std::wmemcpy(dst, src.data(), len);
  dst[len] = 0;
}

}  // namespace

void LwEnumPrinters(std::vector<std::wstring>* names, std::wstring* defaultName) {
  if (names) names->clear();
  if (defaultName) defaultName->clear();
  const Dests dests;
  for (int i = 0; i < dests.n; ++i) {
    if (dests.list[i].instance || !dests.list[i].name) continue;  // one entry per queue
    const std::wstring name = FromUtf8(dests.list[i].name);
    if (names) names->push_back(name);
    if (defaultName && dests.list[i].is_default) *defaultName = name;
  }
}

bool LwResolutionFromText(const char* text, int* xDpi, int* yDpi) {
  if (!text) return false;
  int x = 0, y = 0, used = 0;
  char unit[5] = {};
  if (std::sscanf(text, "%dx%d%4s%n", &x, &y, unit, &used) == 3 && text[used] == 0) {
  } else if (std::sscanf(text, "%d%4s%n", &x, unit, &used) == 2 && text[used] == 0) {
    y = x;
  } else {
    return false;
  }
  double scale = 0;
  if (std::strcmp(unit, "dpi") == 0) scale = 1;
  else if (std::strcmp(unit, "dpcm") == 0) scale = 2.54;
  else return false;
  if (x <= 0 || y <= 0 || x > 100000 || y > 100000) return false;
  *xDpi = static_cast<int>(std::lround(x * scale));
  *yDpi = static_cast<int>(std::lround(y * scale));
  return true;
}

bool LwGetPrinterOptions(LPCWSTR device, std::vector<LwPrinterOption>* out) {
  if (out) out->clear();
  const Dests dests;
  if (!out || !device || !*device || !dests.cups.options) return false;
  const Cups& cups = dests.cups;
  CupsDest* dest = dests.Find(ToUtf8(device));
  if (!dest) return false;
  const Connection connection(cups);
  void* http = connection.http;
  void* info = cups.copyDestInfo(http, dest);
  if (!info) return false;
  const lwgdi::PpdDriver driver = ReadDriver(cups, http, dest->name);
  for (const char* name : kDriverOptions) {
    void* supported = cups.findDestSupported(http, dest, info, name);
    if (!supported) continue;
    LwPrinterOption option;
    option.name = name;
    const int count = cups.ippGetCount(supported);
    for (int i = 0; i < count && i < 1000; ++i) {
      std::string v = OptionValue(cups, supported, i);
      if (!v.empty() && std::find(option.values.begin(), option.values.end(), v) == option.values.end())
        option.values.push_back(std::move(v));
    }
    if (option.values.size() < 2) continue;  // nothing to choose
    if (const char* mine = cups.getOption(name, dest->num_options, dest->options)) {
      option.value = mine;
    } else if (void* def = cups.findDestDefault(http, dest, info, name);
               def && cups.ippGetCount(def) > 0) {
      option.value = OptionValue(cups, def, 0);
    }
    NameValues(cups, http, dest, info, driver, option);
    out->push_back(std::move(option));
  }
  cups.freeDestInfo(info);
  return true;
}

bool LwSetPrinterOptions(LPCWSTR device, const std::vector<std::pair<std::string, std::string>>& options) {
  Dests dests;
  if (!device || !*device || !dests.cups.options) return false;
  CupsDest* dest = dests.Find(ToUtf8(device));
  if (!dest) return false;
  for (const auto& [name, value] : options) {
    if (name.empty()) return false;
    dest->num_options = dests.cups.addOption(name.c_str(), value.c_str(), dest->num_options, &dest->options);
  }
  return dests.cups.setDests2(nullptr, dests.n, dests.list) == 0;
}

bool LwPaperFromMediaName(const char* media, short* widthTenthsMm, short* lengthTenthsMm) {
  if (!media) return false;
  const std::string s(media);
  const size_t us = s.rfind('_');
  const std::string dims = us == std::string::npos ? s : s.substr(us + 1);
  double w = 0, l = 0;
  char unit[4] = {};
  if (std::sscanf(dims.c_str(), "%lfx%lf%3s", &w, &l, unit) != 3) return false;
  double tenths = 0;
  if (std::strcmp(unit, "in") == 0) tenths = 254.0;
  else if (std::strcmp(unit, "mm") == 0) tenths = 10.0;
  else return false;
  const double tw = std::round(w * tenths), tl = std::round(l * tenths);
  if (!(tw >= 1 && tl >= 1 && tw <= 32767 && tl <= 32767)) return false;
  *widthTenthsMm = static_cast<short>(tw);
  *lengthTenthsMm = static_cast<short>(tl);
  return true;
}

void LwDefaultPaperForLocale(const char* locale, short* widthTenthsMm, short* lengthTenthsMm) {
  std::string name = locale ? locale : "";
  if (name.empty()) {
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
      const char* v = std::getenv(var);
      if (v && *v) {
        name = v;
        break;
      }
    }
  }
  // The territory follows the underscore: "en_US.UTF-8" -> "US".
  std::string territory;
  const size_t us = name.find('_');
  if (us != std::string::npos) territory = name.substr(us + 1, 2);
  static const char* const kLetter[] = {"US", "CA", "MX", "PH", "CL", "CO", "VE", "CR",
                                        "GT", "PA", "SV", "DO", "PR", "NI"};
  const bool letter = std::any_of(std::begin(kLetter), std::end(kLetter), [&](const char* t) { return territory == t; });
  *widthTenthsMm = letter ? 2159 : 2100;
  *lengthTenthsMm = letter ? 2794 : 2970;
}

void LwGetPrinterDefaults(LPCWSTR device, DEVMODEW* out) {
  if (!out) return;
  *out = DEVMODEW{};
  CopyName(out->dmDeviceName, CCHDEVICENAME, device ? device : L"");
  LwDefaultPaperForLocale(nullptr, &out->dmPaperWidth, &out->dmPaperLength);
  out->dmOrientation = DMORIENT_PORTRAIT;
  out->dmCopies = 1;
  out->dmPrintQuality = kLwDefaultPrinterDpi;
  out->dmYResolution = kLwDefaultPrinterDpi;
  std::wstring form = out->dmPaperWidth == 2159 ? L"Letter" : L"A4";
  if (device && *device) {
    const Dests dests;
    if (CupsDest* dest = dests.Find(ToUtf8(device))) {
      const Cups& cups = dests.cups;
      // The user's defaults and those the server lists with the queue.
      auto option = [&](const char* name) { return cups.getOption(name, dest->num_options, dest->options); };
      std::string media = option("media") ? option("media") : "";
      std::string resolution = option("printer-resolution") ? option("printer-resolution") : "";
      std::string source = option("media-source") ? option("media-source") : "";
      const char* orientation = option("orientation-requested");
      // Else the printer's own defaults.
      if (cups.options && (media.empty() || resolution.empty())) {
        if (void* info = cups.copyDestInfo(nullptr, dest)) {
          auto fallback = [&](std::string& value, const char* name) {
            void* def = value.empty() ? cups.findDestDefault(nullptr, dest, info, name) : nullptr;
            if (def && cups.ippGetCount(def) > 0) value = OptionValue(cups, def, 0);
          };
          fallback(media, "media");
          fallback(resolution, "printer-resolution");
          cups.freeDestInfo(info);
        }
      }
      if (LwPaperFromMediaName(media.c_str(), &out->dmPaperWidth, &out->dmPaperLength)) form = FromUtf8(media.c_str());
      int x = 0, y = 0;
      if (LwResolutionFromText(resolution.c_str(), &x, &y) && x >= 72 && y >= 72 && x <= 1200 && y <= 1200) {
        out->dmPrintQuality = static_cast<short>(x);
        out->dmYResolution = static_cast<short>(y);
      }
      if (orientation && std::strcmp(orientation, "4") == 0) out->dmOrientation = DMORIENT_LANDSCAPE;
      if (!source.empty()) {
        CopyName(out->dmMediaSource, CCHFORMNAME, FromUtf8(source.c_str()));
        out->dmFields |= DM_DEFAULTSOURCE;
      }
    }
  }
  CopyName(out->dmFormName, CCHFORMNAME, form);
  out->dmFields |= DM_ORIENTATION | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION |
                   DM_FORMNAME;
}

namespace lwgdi {

PpdDriver ParsePpd(std::string_view text) {
  constexpr size_t kMostChoices = 1000;
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  PpdDriver d;
  bool utf8 = false;
  std::map<std::string, std::pair<double, double>> dimensions;
  std::map<std::string, std::vector<double>> areas;
  auto numbers = [](std::string_view v) {
    if (!v.empty() && v.front() == '"') v.remove_prefix(1);
    if (!v.empty() && v.back() == '"') v.remove_suffix(1);
    std::vector<double> out;
    const std::string s(v.substr(0, 200));
    const char* p = s.c_str();
    for (int k = 0; k < 4; ++k) {
      char* end = nullptr;
      const double x = std::strtod(p, &end);
      if (end == p || !std::isfinite(x)) break;
      out.push_back(x);
      p = end;
    }
    return out;
  };
  auto has = [](const std::vector<PpdChoice>& list, std::string_view keyword) {
    return std::any_of(list.begin(), list.end(), [&](const PpdChoice& c) { return c.keyword == keyword; });
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // "*Main Option/Text: value" or "*Main: value"; "*%" starts a comment.
    if (line.size() < 2 || line[0] != '*' || line[1] == '%') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view head = line.substr(1, colon - 1), value = trim(line.substr(colon + 1));
    const size_t space = head.find_first_of(" \t");
    const std::string_view main = head.substr(0, space);
    std::string_view option, label;
    if (space != std::string_view::npos) {
      option = trim(head.substr(space + 1));
      if (const size_t slash = option.find('/'); slash != std::string_view::npos) {
        label = option.substr(slash + 1);
        option = option.substr(0, slash);
      }
    }
    if (main == "LanguageEncoding") {
      utf8 = value == "UTF-8";
    } else if (main == "DefaultInputSlot") {
      d.defaultSource = std::string(value.substr(0, 200));
    } else if (main == "InputSlot" && !option.empty() && d.sources.size() < kMostChoices && !has(d.sources, option)) {
      d.sources.push_back({std::string(option), std::string(label)});
    } else if (main == "PageSize" && !option.empty() && d.papers.size() < kMostChoices && !has(d.papers, option)) {
      d.papers.push_back({std::string(option), std::string(label)});
    } else if (main == "PaperDimension" && !option.empty() && dimensions.size() < kMostChoices) {
      const std::vector<double> v = numbers(value);
      if (v.size() >= 2) dimensions[std::string(option)] = {v[0], v[1]};
    } else if (main == "ImageableArea" && !option.empty() && areas.size() < kMostChoices) {
      std::vector<double> v = numbers(value);
      if (v.size() == 4) areas[std::string(option)] = std::move(v);
    }
  }
  // The names in UTF-8 (a PPD is in ISO Latin-1 unless it says otherwise), without control
  // characters.
  auto name = [utf8](std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      if (c < 0x20 || c == 0x7F) continue;
      if (c < 0x80 || utf8) {
        out += static_cast<char>(c);
      } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    s = std::move(out);
  };
  for (PpdChoice& c : d.sources) name(c.text);
  for (PpdChoice& c : d.papers) name(c.text);
  for (const PpdChoice& c : d.papers) {
    const auto dim = dimensions.find(c.keyword);
    const auto area = areas.find(c.keyword);
    const std::pair<double, double> size = dim != dimensions.end() ? dim->second : std::pair<double, double>{0, 0};
    d.paperSizes.push_back(size);
    // Printable to each edge: the printable part is the whole paper (within half a point).
    bool borderless = false;
    if (area != areas.end() && size.first > 0 && size.second > 0) {
      const std::vector<double>& a = area->second;
      borderless = a[0] <= 0.5 && a[1] <= 0.5 && a[2] >= size.first - 0.5 && a[3] >= size.second - 0.5;
    }
    d.paperBorderless.push_back(borderless);
  }
  return d;
}

PrinterJob* NewPrinterJob(LPCWSTR device, const DEVMODEW* devMode) {
  DEVMODEW defaults;
  LwGetPrinterDefaults(device, &defaults);
  DEVMODEW dm = defaults;
  if (devMode) {
    const DWORD f = devMode->dmFields;
    if (f & DM_ORIENTATION) dm.dmOrientation = devMode->dmOrientation;
    if (f & DM_PAPERWIDTH) dm.dmPaperWidth = devMode->dmPaperWidth;
    if (f & DM_PAPERLENGTH) dm.dmPaperLength = devMode->dmPaperLength;
    if (f & DM_COPIES) dm.dmCopies = devMode->dmCopies;
    if (f & DM_PRINTQUALITY) dm.dmPrintQuality = devMode->dmPrintQuality;
    if (f & DM_YRESOLUTION) dm.dmYResolution = devMode->dmYResolution;
    if (f & DM_FORMNAME) std::wmemcpy(dm.dmFormName, devMode->dmFormName, CCHFORMNAME);
    dm.dmFormName[CCHFORMNAME - 1] = 0;
    if (f & DM_DEFAULTSOURCE) std::wmemcpy(dm.dmMediaSource, devMode->dmMediaSource, CCHFORMNAME);
    dm.dmMediaSource[CCHFORMNAME - 1] = 0;
    dm.dmFields |= f & DM_DEFAULTSOURCE;
  }
  const int dpiX = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : kLwDefaultPrinterDpi;
  const int dpiY = dm.dmYResolution > 0 ? dm.dmYResolution : dpiX;
  if (dm.dmPaperWidth <= 0 || dm.dmPaperLength <= 0 || dpiX > 2400 || dpiY > 2400) return nullptr;
  double w = dm.dmPaperWidth / 254.0 * dpiX, h = dm.dmPaperLength / 254.0 * dpiY;
  if (dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
  auto* job = new PrinterJob;
  job->dm = dm;
  job->device = device ? device : L"";
  job->dpiX = dpiX;
  job->dpiY = dpiY;
  job->width = std::max(1, static_cast<int>(w));
  job->height = std::max(1, static_cast<int>(h));
  // Points of the paper (1/72 inch).
  job->widthPt = dm.dmPaperWidth / 254.0 * 72.0;
  job->heightPt = dm.dmPaperLength / 254.0 * 72.0;
  if (dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(job->widthPt, job->heightPt);
  return job;
}

void EndJobSurface(PrinterJob* job) {
  if (job->surface) {
    cairo_surface_finish(job->surface);
    cairo_surface_destroy(job->surface);
    job->surface = nullptr;
  }
}

void DeletePrinterJob(PrinterJob* job) {
  if (!job) return;
  if (job->surface) {
    EndJobSurface(job);
    if (job->toPrinter || job->failed) std::remove(job->path.c_str());
  }
  delete job;
}

}  // namespace lwgdi

using namespace lwgdi;

namespace {

DC* PrinterDC(HDC hdc) {
  DC* dc = As<DC>(hdc, OBJ_DC);
  return dc && dc->printer ? dc : nullptr;
}

// Hands the finished document to its printer: the user's options for the printer (as lp
// would), then the copies, paper and source of the settings. The sheets are already drawn
// turned, so no orientation goes with them. The job id, or 0.
int SendToCups(const PrinterJob& job) {
  const Dests dests;
  if (!dests.cups.ok) return 0;
  const std::string device = ToUtf8(job.device);
  std::vector<std::pair<std::string, std::string>> options;
  if (const CupsDest* dest = dests.Find(device))
    for (int i = 0; i < dest->num_options; ++i)
      if (dest->options[i].name && dest->options[i].value) options.emplace_back(dest->options[i].name, dest->options[i].value);
  auto set = [&](const char* name, std::string value) {
    for (auto& o : options)
      if (o.first == name) {
        o.second = std::move(value);
        return;
      }
    options.emplace_back(name, std::move(value));
  };
  options.erase(std::remove_if(options.begin(), options.end(),
                               [](const auto& o) { return o.first == "orientation-requested" || o.first == "landscape"; }),
                options.end());
  set("copies", std::to_string(std::max<int>(1, job.dm.dmCopies)));
  const std::string form = ToUtf8(std::wstring(job.dm.dmFormName));
  short w = 0, l = 0;
  auto sameSize = [&](const std::string& media) {
    return LwPaperFromMediaName(media.c_str(), &w, &l) && w == job.dm.dmPaperWidth && l == job.dm.dmPaperLength;
  };
  if ((job.dm.dmFields & DM_FORMNAME) && sameSize(form)) {
    set("media", form);
  } else {
    // A paper of another size would have the sheets scaled: the printer goes by the page size.
    options.erase(std::remove_if(options.begin(), options.end(),
                                 [&](const auto& o) { return o.first == "media" && !sameSize(o.second); }),
                  options.end());
  }
  if ((job.dm.dmFields & DM_DEFAULTSOURCE) && job.dm.dmMediaSource[0])
    set("media-source", ToUtf8(std::wstring(job.dm.dmMediaSource)));
  std::vector<CupsOption> list;
  for (auto& o : options) list.push_back({o.first.data(), o.second.data()});
  return dests.cups.printFile(device.c_str(), job.path.c_str(), job.title.c_str(), static_cast<int>(list.size()),
                              list.data());
}

void ClearPage(DC& dc) {
  Bitmap& bm = *dc.bitmap;
  for (int y = 0; y < bm.height; ++y) std::memset(bm.Row(y), 0xFF, bm.stride);
}

}  // namespace

extern "C" {

int StartDocW(HDC hdc, const DOCINFOW* info) {
  DC* dc = PrinterDC(hdc);
  if (!dc || dc->printer->surface) return SP_ERROR;
  PrinterJob& job = *dc->printer;
  const bool toFile = info && info->lpszOutput && *info->lpszOutput;
  if (toFile) {
    job.path = ToUtf8(info->lpszOutput);
    job.toPrinter = false;
  } else {
    if (job.device.empty() || !CupsLibrary().ok) return SP_ERROR;
    char tmpl[] = "/tmp/leafwright-print-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return SP_ERROR;
    close(fd);
    job.path = tmpl;
    job.toPrinter = true;
  }
  job.title = info && info->lpszDocName ? ToUtf8(info->lpszDocName) : std::string("Leafwright");
  const bool ps = job.path.size() > 3 && job.path.compare(job.path.size() - 3, 3, ".ps") == 0;
  job.surface = ps ? cairo_ps_surface_create(job.path.c_str(), job.widthPt, job.heightPt)
                   : cairo_pdf_surface_create(job.path.c_str(), job.widthPt, job.heightPt);
  if (cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(job.surface);
    job.surface = nullptr;
    if (job.toPrinter) std::remove(job.path.c_str());
    return SP_ERROR;
  }
  if (!ps) cairo_pdf_surface_set_metadata(job.surface, CAIRO_PDF_METADATA_TITLE, job.title.c_str());
  job.inPage = false;
  job.failed = false;
  job.pages = 0;
  static std::atomic<int> jobs{0};
  return ++jobs;
}

int StartPage(HDC hdc) {
  DC* dc = PrinterDC(hdc);
  if (!dc || !dc->printer->surface || dc->printer->inPage) return SP_ERROR;
  ClearPage(*dc);
  dc->printer->inPage = true;
  return 1;
}

int EndPage(HDC hdc) {
  DC* dc = PrinterDC(hdc);
  if (!dc || !dc->printer->surface || !dc->printer->inPage) return SP_ERROR;
  PrinterJob& job = *dc->printer;
  Bitmap& bm = *dc->bitmap;
  job.inPage = false;
  // The page bitmap is 32-bit 0x00RRGGBB, top-down: cairo's RGB24 layout.
  cairo_surface_t* img = cairo_image_surface_create_for_data(bm.bits, CAIRO_FORMAT_RGB24, bm.width, bm.height,
                                                             static_cast<int>(bm.stride));
  cairo_t* cr = cairo_create(job.surface);
  cairo_scale(cr, 72.0 / job.dpiX, 72.0 / job.dpiY);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_show_page(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(img);
  if (!ok) {
    job.failed = true;
    return SP_ERROR;
  }
  ++job.pages;
  return 1;
}

int EndDoc(HDC hdc) {
  DC* dc = PrinterDC(hdc);
  if (!dc || !dc->printer->surface) return SP_ERROR;
  PrinterJob& job = *dc->printer;
  if (job.inPage) EndPage(hdc);
  const bool ok = !job.failed && cairo_surface_status(job.surface) == CAIRO_STATUS_SUCCESS;
  EndJobSurface(&job);
  if (!ok) {
    std::remove(job.path.c_str());
    return SP_ERROR;
  }
  if (!job.toPrinter) return 1;
  const int id = SendToCups(job);
  std::remove(job.path.c_str());
  return id > 0 ? id : SP_ERROR;
}

int AbortDoc(HDC hdc) {
  DC* dc = PrinterDC(hdc);
  if (!dc || !dc->printer->surface) return SP_ERROR;
  dc->printer->failed = true;
  EndJobSurface(dc->printer);
  std::remove(dc->printer->path.c_str());
  dc->printer->inPage = false;
  return 1;
}

}  // extern "C"
