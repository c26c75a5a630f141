// A CUPS scheduler of the test's own: cupsd started from a configuration in a temporary
// folder (its spool, logs, cache and state there too), listening on 127.0.0.1 at a free port,
// with one queue, "testq", whose driver prints PDF into a file (its trays have the driver's own
// names, "Tray 1" the default, and a borderless Letter stands beside the plain one). The
// scheduler is stopped when the object goes.
//
// libcups reads where its server and settings are once per thread, so a test program that
// uses this calls PrepareEnvironment() before anything asks CUPS (from a static initializer):
// it points CUPS_SERVER at the port the scheduler will take and CUPS_SERVERROOT and HOME at a
// folder of the test's own, so the user's printer defaults (lpoptions) are written there and
// the machine's CUPS is never asked; LANG is C.UTF-8 (LC_ALL and LC_MESSAGES unset), so CUPS
// names things the same on every machine.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>

namespace lwtest {

class CupsTestServer {
 public:
  static bool PrepareEnvironment();
  // The name of the queue.
  static constexpr const char* kQueue = "testq";

  // Starts the scheduler and adds the queue; Error() says why when that failed.
  CupsTestServer();
  ~CupsTestServer();
  CupsTestServer(const CupsTestServer&) = delete;
  CupsTestServer& operator=(const CupsTestServer&) = delete;

  // Whether the scheduler started (a test skips when it could not, as where cupsd is missing,
  // unless Required()).
  bool Started() const { return started_; }
  // Whether a scheduler that cannot start fails the tests instead: LEAFWRIGHT_REQUIRE_CUPS set and
  // not "0" (scripts/test.sh sets it, as CI installs CUPS).
  static bool Required();
  // Whether it started and holds the queue.
  bool Running() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The file the queue prints into.
  std::filesystem::path Output() const { return output_; }
  // Waits until the scheduler finished a job (true) or gave up on it (false); at most timeoutMs.
  bool WaitForJob(int id, int timeoutMs) const;
  // The id of the newest job of the queue, or 0.
  int LastJob() const;
  // The job's attributes that are text or numbers (name -> first value as text).
  std::map<std::string, std::string> JobAttributes(int id) const;
  // The scheduler's log, for a failure's message.
  std::string Log() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path output_;
  pid_t pid_ = -1;
  bool started_ = false;
  std::string error_;
};

}  // namespace lwtest
