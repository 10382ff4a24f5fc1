#include "platform/process.h"

#include "platform/group_commit.h"
#include "platform/held_end.h"
#include "platform/process_end.h"

namespace qv {

std::string ProcessOutcome::Describe() const {
  std::string text;
  switch (kind) {
    case Kind::kExited:
      text = "exit status " + ExitCodeText(code);
      break;
    case Kind::kSignalled:
      text = ForcedEndText(code);
      break;
    case Kind::kCouldNotStart:
      return "could not be started: " + error;
  }
  if (!output_error.empty()) {
    text += " (its output could not be written: " + output_error + ")";
  }
  return text;
}

SystemRunner::SystemRunner() : steps_(MakeSystemSteps()) {}

SystemRunner::~SystemRunner() = default;

ProcessOutcome SystemRunner::RunToFile(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::string& output_path,
                                       std::unique_ptr<ByteSource>* output) {
  // Held until the new file is in place or gone: no stop leaves it behind.
  HeldEnd held;
  std::unique_ptr<PendingFile> file = steps_->PrepareOutput(output_path);
  std::string why;
  if (!file->Create(&why)) {
    ProcessOutcome not_created;
    not_created.kind = ProcessOutcome::Kind::kCouldNotStart;
    not_created.error = "cannot create " + output_path + ": " + why;
    not_created.output_not_created = true;
    return not_created;
  }
  const ProcessOutcome outcome = RunWritingTo(program, args, file->Handle());
  if (outcome.kind == ProcessOutcome::Kind::kCouldNotStart) {
    file->Remove();
    return outcome;
  }
  const std::int64_t size = file->Size();
  if (size < 0) {
    file->Remove();
    return outcome;
  }
  // A program that ended badly and wrote nothing: its refusal is no
  // output, and whatever is at the name stays.
  if (!outcome.Succeeded() && size == 0) {
    file->Remove();
    *output = MakeStringSource({});
    return outcome;
  }
  // A folder in the way leaves the output unsaved, but still read.
  if (!file->Rename(&why)) file->Remove();
  *output = file->ReadBack();
  return outcome;
}

}  // namespace qv
