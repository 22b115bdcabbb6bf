#pragma once
// The command-line conventions shared by the program and its companions:
// --help and --version print on standard output and end with status 0, a
// wrong argument prints the usage on standard error and ends with status 2,
// errors go to standard error and end with status 1.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tirm::tools {

inline constexpr std::string_view Version = "1.0";

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

class CommandLine {
 public:
  CommandLine(std::string_view program, std::string_view usage, int argc, char** argv)
      : program_(program), usage_(usage) {
    for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
  }

  const std::vector<std::string>& Args() const { return args_; }
  const std::string& Program() const { return program_; }

  // True (with the status in status) when --help or --version was asked for.
  bool Standard(int& status) const {
    for (const std::string& a : args_) {
      if (a == "--help" || a == "-h") {
        std::fputs(usage_.c_str(), stdout);
        status = ExitOk;
        return true;
      }
      if (a == "--version") {
        std::printf("%s %.*s\n", program_.c_str(), static_cast<int>(Version.size()),
                    Version.data());
        status = ExitOk;
        return true;
      }
    }
    return false;
  }

  // The usage on standard error, after what was wrong; the status to end with.
  int Wrong(std::string_view what) const {
    std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(what.size()),
                 what.data());
    std::fputs(usage_.c_str(), stderr);
    return ExitUsage;
  }

  // An error on standard error; the status to end with.
  int Fail(std::string_view what) const {
    std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(what.size()),
                 what.data());
    return ExitFailure;
  }

 private:
  std::string program_;
  std::string usage_;
  std::vector<std::string> args_;
};

}  // namespace tirm::tools
