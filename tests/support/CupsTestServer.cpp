#include "CupsTestServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace lwtest {

namespace {

// Function statics: the first caller may be another file's static initializer.
int& Port() {
  static int port = 0;
  return port;
}
std::string& ClientDir() {
  static std::string dir;
  return dir;
}

std::string MakeTempDir(const char* pattern) {
  std::string tmpl = (fs::temp_directory_path() / pattern).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Runs a program with arguments, its output into log; its exit status (-1 when it did not run).
int Run(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small PostScript-less driver: PDF in, PDF out (through the PDF filter CUPS has), with the
// choices a real printer's driver offers: papers with margins and a borderless Letter beside the
// plain one, and trays with the driver's own names whose keywords CUPS spells otherwise
// ("MultiTray" is "multi-tray"), the default tray not the first.
constexpr const char* kPpd = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LWTEST.PPD"
*Manufacturer: "Leafwright"
*Product: "(Test Printer)"
*ModelName: "Leafwright Test Printer"
*ShortNickName: "Leafwright Test Printer"
*NickName: "Leafwright Test Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize Letter.Borderless/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion Letter.Borderless/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea Letter/US Letter: "18 18 594 774"
*ImageableArea Letter.Borderless/US Letter: "0 0 612 792"
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea A5/A5: "18 18 402 577"
*DefaultPaperDimension: A4
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension Letter.Borderless/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
*OpenUI *InputSlot/Media Source: PickOne
*OrderDependency: 10 AnySetup *InputSlot
*DefaultInputSlot: 1Tray
*InputSlot Auto/Auto Select: "<</MediaPosition 7>>setpagedevice"
*InputSlot MultiTray/Bypass Tray: "<</MediaPosition 3>>setpagedevice"
*InputSlot 1Tray/Tray 1: "<</MediaPosition 0>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 10 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 DPI: "<</HWResolution[300 300]>>setpagedevice"
*Resolution 600dpi/600 DPI: "<</HWResolution[600 600]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 10 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel Gray/Grayscale: "<</ProcessColorModel /DeviceGray>>setpagedevice"
*ColorModel RGB/Color: "<</ProcessColorModel /DeviceRGB>>setpagedevice"
*CloseUI: *ColorModel
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";

}  // namespace

bool CupsTestServer::Required() {
  const char* v = std::getenv("LEAFWRIGHT_REQUIRE_CUPS");
  return v && *v && std::string(v) != "0";
}

bool CupsTestServer::PrepareEnvironment() {
  if (Port()) return true;
  Port() = FreePort();
  ClientDir() = MakeTempDir("lw-cups-client-XXXXXX");
  if (!Port() || ClientDir().empty()) return false;
  setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(Port())).c_str(), 1);
  setenv("CUPS_SERVERROOT", ClientDir().c_str(), 1);
  setenv("HOME", ClientDir().c_str(), 1);
  // CUPS names papers and values in the language of the locale variables: the tests read them
  // in the one without a catalogue, whatever the machine's.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(ClientDir(), ec);
  });
  return true;
}

CupsTestServer::CupsTestServer() {
  if (!PrepareEnvironment()) {
    error_ = "no free port or temporary folder for the scheduler";
    return;
  }
  const char* cupsd = "/usr/sbin/cupsd";
  const char* lpadmin = "/usr/sbin/lpadmin";
  if (access(cupsd, X_OK) != 0 || access(lpadmin, X_OK) != 0) {
    error_ = "cupsd or lpadmin is not installed (Debian packages cups and cups-client)";
    return;
  }
  dir_ = MakeTempDir("lw-cupsd-XXXXXX");
  if (dir_.empty()) {
    error_ = "no temporary folder";
    return;
  }
  // The scheduler's own user reads the driver and spool from here.
  chmod(dir_.c_str(), 0755);
  for (const char* sub : {"spool", "spool/temp", "log", "cache", "state", "out"}) fs::create_directories(dir_ / sub);
  chmod((dir_ / "out").c_str(), 0777);
  chmod((dir_ / "spool/temp").c_str(), 01777);
  output_ = dir_ / "out" / "testq.pdf";
  const std::string d = dir_.string();
  std::string files = "FileDevice Yes\nServerRoot " + d + "\nStateDir " + d + "/state\nCacheDir " + d +
                      "/cache\nRequestRoot " + d + "/spool\nTempDir " + d + "/spool/temp\nAccessLog " + d +
                      "/log/access_log\nErrorLog " + d + "/log/error_log\nPageLog " + d + "/log/page_log\n";
  // As root the scheduler runs its filters as an ordinary user.
  if (getuid() == 0) files += "User lp\nGroup lp\nSystemGroup root\n";
  WriteText(dir_ / "cups-files.conf", files);
  WriteText(dir_ / "cupsd.conf", "LogLevel info\nListen 127.0.0.1:" + std::to_string(Port()) +
                                     "\nBrowsing Off\nDefaultAuthType None\nWebInterface No\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  WriteText(dir_ / "testq.ppd", kPpd);

  pid_ = fork();
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  if (pid_ == 0) {
    const int fd = open((dir_ / "log" / "cupsd.out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    const std::string conf = (dir_ / "cupsd.conf").string(), filesConf = (dir_ / "cups-files.conf").string();
    execl(cupsd, cupsd, "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Up once it takes connections (or gone, when it could not start).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Accepts(Port())) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "cupsd could not start: " + Log();
      return;
    }
    if (std::chrono::steady_clock::now() > until) {
      error_ = "cupsd did not listen within 30 s: " + Log();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  started_ = true;
  const std::string server = "127.0.0.1:" + std::to_string(Port());
  if (Run({lpadmin, "-h", server, "-p", kQueue, "-E", "-v", "file://" + output_.string(), "-P",
           (dir_ / "testq.ppd").string()},
          dir_ / "log" / "lpadmin.out") != 0 ||
      Run({lpadmin, "-h", server, "-d", kQueue}, dir_ / "log" / "lpadmin.out") != 0) {
    error_ = "lpadmin could not add the queue: " + Log();
    return;
  }
}

CupsTestServer::~CupsTestServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::string CupsTestServer::Log() const {
  std::string out;
  for (const char* name : {"cupsd.out", "error_log", "lpadmin.out"}) {
    std::ifstream in(dir_ / "log" / name);
    std::stringstream text;
    text << in.rdbuf();
    if (!text.str().empty()) out += std::string("[") + name + "]\n" + text.str();
  }
  return out;
}

int CupsTestServer::LastJob() const {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
  int last = 0;
  for (int i = 0; i < n; ++i) last = std::max(last, jobs[i].id);
  cupsFreeJobs(n, jobs);
  return last;
}

bool CupsTestServer::WaitForJob(int id, int timeoutMs) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    bool found = false;
    for (int i = 0; i < n; ++i)
      if (jobs[i].id == id) {
        state = jobs[i].state;
        found = true;
      }
    cupsFreeJobs(n, jobs);
    if (found && state == IPP_JSTATE_COMPLETED) return true;
    if (found && state >= IPP_JSTATE_CANCELED) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::map<std::string, std::string> CupsTestServer::JobAttributes(int id) const {
  std::map<std::string, std::string> out;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response)) {
    if (!ippGetName(a)) continue;
    char value[1024];
    ippAttributeString(a, value, sizeof value);
    out[ippGetName(a)] = value;
  }
  ippDelete(response);
  return out;
}

}  // namespace lwtest
