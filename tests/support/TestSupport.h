// Small helpers shared by the test programs: temporary folders and whole-file access.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lwtest {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p);
// What a shell command writes to its standard output (empty when it cannot run).
std::string CommandOutput(const std::string& cmd);
void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

}  // namespace lwtest
