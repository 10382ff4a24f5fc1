/*
 * Connects a run over a list of games to the user's terminal. The run reports each game through
 * GameDone, which counts it, adds it to the report and, in a dry run, prints what would happen to
 * its file. Notes and progress go through the shared ErrorLines, results to standard output. The
 * first output failure is kept in output_error_, and FinishOutput, called after the last game,
 * flushes what is still buffered and returns that failure.
 */
#include "cli/cli_host.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/error_lines.h"
#include "generate/game_keys.h"
#include "platform/stop_signals.h"
#include "text/printable.h"

namespace qv {
namespace {

// What a dry run says of an existing file beside the game's line.
std::string DryRunMark(const GameReport& r) {
  switch (r.outcome) {
    case WriteOutcome::kTooLarge:
      return " (too large to update, left alone)";
    case WriteOutcome::kReadOnly:
      return " (read-only, left alone)";
    case WriteOutcome::kLeftAlone:
      return " (exists, left alone)";
    case WriteOutcome::kUpToDate:
      return r.owners_lines ? " (up to date, keeps own lines)"
                            : " (up to date)";
    // Any outcome without a case of its own lands here, so a new WriteOutcome gets no reason in
    // the output until it is given one above.
    default:
      return r.owners_lines ? " (keeps own lines)" : "";
  }
}

// What a dry run of --remove says it would do with a game's file.
std::string RemoveMark(const GameReport& r) {
  switch (r.outcome) {
    case WriteOutcome::kRemoved:
      return "removed";
    case WriteOutcome::kTakenOut:
      return "owner's lines kept";
    case WriteOutcome::kNoToolsLines:
      return "none of the tool's lines";
    case WriteOutcome::kNoFile:
      return "no file";
    case WriteOutcome::kLink:
      return "a link, left alone";
    case WriteOutcome::kTooLarge:
      return "too large to update, left alone";
    case WriteOutcome::kReadOnly:
      return "read-only, left alone";
    default:
      return "left alone";
  }
}

}  // namespace

// Returns an empty string on success. The flush catches bytes still buffered; ferror catches a
// write that failed earlier, whose errno may have been overwritten since, hence the general text.
std::string FlushStandardOutput() {
  if (std::fflush(stdout) != 0) return std::strerror(errno);
  if (std::ferror(stdout) != 0) return "write error";
  return {};
}

// Quiet wins over progress, so later code needs to test progress_ alone.
CliHost::CliHost(StopSignals& stop, ErrorLines& lines, bool dry_run,
                 bool remove, bool quiet, bool progress)
    : stop_(stop),
      lines_(lines),
      dry_run_(dry_run),
      remove_(remove),
      quiet_(quiet),
      progress_(progress && !quiet) {}

bool CliHost::StopRequested() { return stop_.Arrived() || DryRunOutputLost(); }

bool CliHost::SettleStop() { return stop_.Settle() || DryRunOutputLost(); }

// The flush runs even when an error is already stored, but only the first error is kept, so a
// repeated call returns the same cause.
std::string CliHost::FinishOutput() {
  if (std::string lost = FlushStandardOutput();
      !lost.empty() && output_error_.empty()) {
    output_error_ = std::move(lost);
  }
  return output_error_;
}

void CliHost::EndProgress() { lines_.EndProgress(); }

void CliHost::Notice256x264(const std::string& game_name) {
  if (quiet_) return;
  lines_.Line("note: " + Printable(game_name) + " runs in 256x264");
}

// Printed even when quiet, unlike the notes.
void CliHost::GamePassedOver(const std::string& name, bool class_name) {
  // A name can be as long as a listing line: show its start and its length.
  constexpr std::size_t kShown = 64;
  // The name is cut before Printable, so the limit counts raw bytes: a name of 64 is shown whole,
  // one of 70 as its first 64 and "(70 bytes)".
  std::string line =
      std::string("quorvane-ini: passed over a game whose name ") +
      (class_name ? "the emulator reads for a whole class of games"
                  : "cannot be a file name") +
      ": \"" + Printable(name.substr(0, kShown));
  if (name.size() > kShown) {
    line += "...\" (" + std::to_string(name.size()) + " bytes)";
  } else {
    line += "\"";
  }
  lines_.Line(line);
}

void CliHost::ReadingXmlInstead(const std::string& emulator_said,
                                const std::string& ended) {
  if (quiet_) return;
  std::string line = "quorvane-ini: the emulator gives no text listing (";
  if (emulator_said.empty()) {
    line += "it ended with " + ended;
  } else {
    line += "it said \"" + Printable(emulator_said) + '"';
  }
  lines_.Line(line + "); reading its XML listing instead");
}

void CliHost::ListingNote(const std::string& note) {
  if (quiet_) return;
  lines_.Line("quorvane-ini: note: " + note);
}

void CliHost::GameDone(const GameReport& r) {
  ++done_;
  report_.Add(r);
  if (dry_run_) {
    EndProgress();
    const std::string line =
        remove_ ? r.game.name + " -> " + RemoveMark(r) + '\n'
                : r.game.name + ' ' + std::to_string(r.game.width) + 'x' +
                      std::to_string(r.game.height) + ' ' +
                      (r.game.vertical ? 'v' : 'h') + " -> " +
                      std::to_string(r.width) + 'x' + std::to_string(r.height) +
                      ' ' + std::string(StretchKey(r.keys)) + ' ' +
                      (r.stretch ? '1' : '0') + DryRunMark(r) + '\n';
    // A write that fails shows at once, also one that failed while a
    // buffer of earlier lines went out.
    if ((std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
         std::ferror(stdout) != 0) &&
        output_error_.empty()) {
      output_error_ = std::strerror(errno);
    }
  }
  if (progress_) DrawProgress(r);
}

// Draws at most once in 100 ms and drops calls in between, so the last game may never be drawn.
// The steady clock keeps a change of system time from stalling it.
void CliHost::DrawProgress(const GameReport& r) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + std::chrono::milliseconds(100);
  std::string line = std::to_string(done_) + " games";
  // A size of zero would divide by zero below, so only the count is shown then.
  if (r.listing_size > 0) {
    constexpr int kWidth = 30;
    // The cap keeps kWidth - filled from going negative, which as a string length would be huge.
    // At position 50 of 200, part is 0.25: 7.5 is cut to 7 marks, then 23 dots and 25%.
    const double part =
        std::min(1.0, static_cast<double>(r.listing_position) / r.listing_size);
    const int filled = static_cast<int>(part * kWidth);
    line += " [" + std::string(filled, '#') +
            std::string(kWidth - filled, '.') + "] " +
            std::to_string(static_cast<int>(part * 100)) + "%";
  }
  lines_.Progress(line);
}

}  // namespace qv
