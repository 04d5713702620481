#include "host/orders/explain/recording.h"

#include <cstring>
#include <optional>

#include "interposer/odbc_layer.h"

namespace stockloc::host::explain {

namespace {

// The parameter list of a consulted program, by its entry name.
std::span<const ParamSpec> params_of(std::string_view program) {
  if (program == "STKAVAIL") return kStkavailParams;
  if (program == "LOCOCCUP") return kLococcupParams;
  if (program == "AUXPROGA") return kAuxprogaParams;
  if (program == "AUXPROGB") return kAuxprogbParams;
  if (program == "AUXPROGC") return kAuxprogcParams;
  return {};
}

// The fields of a call, each at its width (the handles, which follow them, apart).
std::vector<std::string> fields_of(std::span<const ParamSpec> params, void* const* arguments,
                                   int count) {
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < params.size() && i < static_cast<std::size_t>(count); ++i)
    fields.emplace_back(static_cast<const char*>(arguments[i]), params[i].width);
  return fields;
}

std::string_view field_of(const ProgramCall& call, const std::vector<std::string>& fields,
                          std::string_view name) {
  for (std::size_t i = 0; i < call.params.size() && i < fields.size(); ++i)
    if (call.params[i].name == name) return fields[i];
  return {};
}

}  // namespace

std::string_view ProgramCall::in(std::string_view name) const {
  return field_of(*this, before, name);
}
std::string_view ProgramCall::out(std::string_view name) const {
  return field_of(*this, after, name);
}

class Recorder::Impl final : public interposer::StatementSink {
 public:
  Impl() : recorder_(interposer::installed(), *this), layer_(recorder_) {}

  void statement(const interposer::RecordedStatement& s) override {
    if (stopped_) return;
    if (open_) {
      open_->statements.push_back(s);
    } else {
      recording_.statements.push_back(s);
    }
  }

  int observe(const char* program, void* const* arguments, int count, int (*call)(void*),
              void* closure) {
    // A call inside a consulted program's call belongs to that one.
    if (open_ || stopped_) return call(closure);
    ProgramCall made;
    made.program = program;
    made.params = params_of(made.program);
    made.before = fields_of(made.params, arguments, count);
    open_ = &made;
    made.result = call(closure);
    open_ = nullptr;
    made.after = fields_of(made.params, arguments, count);
    recording_.calls.push_back(std::move(made));
    return recording_.calls.back().result;
  }

  Recording take() {
    layer_.reset();
    recorder_.flush();
    stopped_ = true;
    return std::move(recording_);
  }

 private:
  Recording recording_;
  ProgramCall* open_ = nullptr;
  bool stopped_ = false;
  interposer::StatementRecorder recorder_;
  std::optional<interposer::ScopedThreadLayer> layer_;
};

namespace {
thread_local Recorder::Impl* t_recorder = nullptr;
}  // namespace

Recorder::Recorder() : impl_(std::make_unique<Impl>()) { t_recorder = impl_.get(); }

Recorder::~Recorder() { t_recorder = nullptr; }

Recording Recorder::take() {
  t_recorder = nullptr;
  return impl_->take();
}

}  // namespace stockloc::host::explain

// The observer the entries look up in the process (common/suite_entry.h): the calls of a
// thread with a Recorder are recorded, every other passes straight on.
extern "C" __attribute__((visibility("default"))) int stockloc_observe_program_call(
    const char* program, void* const* arguments, int count, int (*call)(void*), void* closure) {
  stockloc::host::explain::Recorder::Impl* recorder = stockloc::host::explain::t_recorder;
  if (!recorder) return call(closure);
  return recorder->observe(program, arguments, count, call, closure);
}
