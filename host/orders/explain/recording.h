// What one call of an entry did, recorded while it ran on this thread: the statements it
// sent with their bound values and the rows it read (through the interposer's statement
// recorder), and the calls it made to the programs it consults (STKAVAIL, LOCOCCUP,
// AUXPROGA, AUXPROGB, AUXPROGC) with their fields as passed and as returned (through the
// observer the entries look up in the process: common/suite_entry.h). The host exports that
// observer; while no Recorder is alive on a thread, the calls made on it pass straight on.
//
//   explain::Recorder recorder;          // this thread, from here
//   call_entry(session, connection, kRsvcheckEntry, record);
//   explain::Recording done = recorder.take();
//
// The statements a consulted program runs are kept with its call; those the entry runs
// itself, in the order they were dropped. Not for two recorders on one thread at once.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/entry_params.h"
#include "interposer/statement_recorder.h"

namespace stockloc::host::explain {

// One call of a consulted program, as the entry made it.
struct ProgramCall {
  std::string program;                // its entry: "STKAVAIL", "AUXPROGA", ...
  std::span<const ParamSpec> params;  // its parameter list (stockloc.h, stockloc_suite.h)
  std::vector<std::string> before;    // each field of the list as passed in
  std::vector<std::string> after;     // and as it was when the call returned
  int result = 0;
  std::vector<interposer::RecordedStatement> statements;  // what it ran, in the order dropped

  // A field by its name, as passed in or as returned; empty when the list has no such field.
  std::string_view in(std::string_view name) const;
  std::string_view out(std::string_view name) const;
  // Its function code ("3", "F", ...) or, for AUXPROGA, its table; the code it left.
  std::string_view code_after() const { return out("return_code"); }
};

struct Recording {
  std::vector<interposer::RecordedStatement> statements;  // the entry's own
  std::vector<ProgramCall> calls;                         // in the order made
};

class Recorder {
 public:
  Recorder();   // records what this thread does from here
  ~Recorder();  // stops
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // What was recorded so far, and stops recording.
  Recording take();

  class Impl;  // the observer's side (recording.cpp)

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace stockloc::host::explain
