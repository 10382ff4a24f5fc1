#pragma once
// The command line's side of a run: no sleeps, no dialogs; progress on
// standard error when it is a terminal.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "generate/run.h"

namespace qv {

class CliHost : public RunHost {
 public:
  // `stop` is set from outside (Ctrl-C); `progress`: draw a progress line.
  CliHost(const std::atomic<bool>& stop, bool dry_run, bool quiet,
          bool progress);

  void SetStatus(const std::string&) override {}
  void Pump() override {}
  void Sleep(int) override {}
  bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }
  void Notice256x264(const std::string& game_name) override;
  void GameDone(const GameReport& report) override;
  void GamePassedOver(const std::string& name) override;

  // Clears the progress line, if one is drawn.
  void EndProgress();

 private:
  void DrawProgress(const GameReport& report);

  const std::atomic<bool>& stop_;
  bool dry_run_;
  bool quiet_;
  bool progress_;
  bool drawn_ = false;
  std::int64_t done_ = 0;
  std::chrono::steady_clock::time_point next_draw_{};
};

}  // namespace qv
