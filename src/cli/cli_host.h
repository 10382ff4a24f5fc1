#pragma once
// The command line's side of a run: no sleeps, no dialogs; progress on
// standard error when it is a terminal.

#include <chrono>
#include <cstdio>
#include <string>

#include "generate/mode_report.h"
#include "generate/run.h"

namespace qv {

class ErrorLines;
class StopSignals;

// Writes out what is buffered for standard output. Returns "" or why
// standard output lost lines (a full disk, a closed pipe).
std::string FlushStandardOutput();

class CliHost : public RunHost {
 public:
  // `stop`: the signals that stop the run; `lines`: standard error;
  // `remove`: the run takes the tool's lines out (a dry run's lines say
  // what it would do); `progress`: draw a progress line.
  CliHost(StopSignals& stop, ErrorLines& lines, bool dry_run, bool remove,
          bool quiet, bool progress);

  void SetStatus(const std::string&) override {}
  void Pump() override {}
  void Sleep(int) override {}
  // A signal's stop, or, in a dry run, standard output lost: the lines it
  // was for can no longer be given, and the run ends there.
  bool StopRequested() override;
  bool SettleStop() override;
  void Notice256x264(const std::string& game_name) override;
  void GameDone(const GameReport& report) override;
  void GamePassedOver(const std::string& name, bool class_name) override;
  void ReadingXmlInstead(const std::string& emulator_said,
                         const std::string& ended) override;
  void ListingNote(const std::string& note) override;

  // Clears the progress line, if one is drawn.
  void EndProgress();
  // Writes out what is left of standard output. Returns "" or why standard
  // output lost lines (a full disk, a closed pipe), also lines lost earlier.
  std::string FinishOutput();

  // Every game the run decided, counted by mode.
  const ModeReport& Report() const { return report_; }

 private:
  void DrawProgress(const GameReport& report);
  bool DryRunOutputLost() const { return dry_run_ && !output_error_.empty(); }

  StopSignals& stop_;
  ErrorLines& lines_;
  bool dry_run_;
  bool remove_;
  bool quiet_;
  bool progress_;
  std::int64_t done_ = 0;
  ModeReport report_;
  std::chrono::steady_clock::time_point next_draw_{};
  std::string output_error_;  // the first failed write to standard output
};

}  // namespace qv
