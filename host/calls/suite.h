// The suite tree the host calls into, and the entries it loads from it.
//
// The suite root is the folder that holds PGMS/: the one given by --suite-root; else the
// folder of the stockloc executable when it holds PGMS/ (the build folder); else
// <prefix>/lib/stockloc beside the installed executable (<prefix>/bin/stockloc). A library
// that cannot be loaded, or lacks its entry, ends the command with exit status 3 and the
// loader's message: the host checks every library an entry will call before the call, so a
// missing piece of the tree is reported as such and not as a failed check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace stockloc::host {

// A library of the suite: its path under the root and its entry.
struct SuiteProgram {
  std::string_view relative_path;  // "PGMS/STK/RSVCHECK.so"
  std::string_view entry;          // "RSVCHECK"
};

inline constexpr SuiteProgram kRsvcheck{"PGMS/STK/RSVCHECK.so", "RSVCHECK"};
inline constexpr SuiteProgram kStkavail{"PGMS/STK/STKAVAIL.so", "STKAVAIL"};
inline constexpr SuiteProgram kLococcup{"PGMS/STK/LOCOCCUP.so", "LOCOCCUP"};
// The outside checks RSVCHECK asks (explain.h asks them again): AUXPROGA about each item and
// location, AUXPROGB about each item at a location, AUXPROGC about a location submitted.
inline constexpr SuiteProgram kAuxproga{"PGMS/STK/AUXPROGA.so", "AUXPROGA"};
inline constexpr SuiteProgram kAuxprogb{"PGMS/STK/AUXPROGB.so", "AUXPROGB"};
inline constexpr SuiteProgram kAuxprogc{"PGMS/STK/AUXPROGC.so", "AUXPROGC"};

class Suite {
 public:
  // The root as described above; throws Failure (exit 3) when there is none.
  static Suite locate(const std::optional<std::string>& suite_root_option);

  const std::filesystem::path& root() const { return root_; }

  // Loads the entry and every program of the suite it calls (for RSVCHECK: STKAVAIL,
  // LOCOCCUP, AUXPROGA/B/C; for all: SQLNOTE, NUMPARSE) and returns the entry's address.
  void* load(const SuiteProgram& program) const;

 private:
  explicit Suite(std::filesystem::path root) : root_(std::move(root)) {}
  void* resolve(const SuiteProgram& program) const;

  std::filesystem::path root_;
};

}  // namespace stockloc::host
