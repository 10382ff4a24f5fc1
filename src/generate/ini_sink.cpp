#include "generate/ini_sink.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "generate/game_file.h"
#include "platform/disk.h"

namespace qv {
namespace {

// Counts what became of one job's file.
void Count(const IniJob& job, const GameFileResult& result, IniTally& tally) {
  if (result.owners_lines) ++tally.owners_lines;
  switch (result.outcome) {
    case WriteOutcome::kWritten:
      ++tally.written;
      break;
    case WriteOutcome::kUpToDate:
      ++tally.up_to_date;
      break;
    case WriteOutcome::kTooLarge:
      tally.too_large.push_back(job.path);
      break;
    case WriteOutcome::kReadOnly:
      tally.read_only.push_back(job.path);
      break;
    case WriteOutcome::kChanged:
      tally.changed.push_back(job.path);
      break;
    case WriteOutcome::kLeftAlone:
      break;
  }
}

void Add(IniTally& into, IniTally&& tally) {
  into.written += tally.written;
  into.up_to_date += tally.up_to_date;
  into.owners_lines += tally.owners_lines;
  for (std::string& path : tally.too_large) {
    into.too_large.push_back(std::move(path));
  }
  for (std::string& path : tally.read_only) {
    into.read_only.push_back(std::move(path));
  }
  for (std::string& path : tally.changed) {
    into.changed.push_back(std::move(path));
  }
}

// Writes one job and counts it; on failure `error` names the file and the
// cause.
bool WriteJob(Disk& disk, const IniJob& job, IniTally& tally,
              std::string* error) {
  GameFileResult result;
  if (!UpdateGameIni(disk, job.path, job.game_name, job.contents, job.options,
                     /*dry_run=*/false, &result, error)) {
    return false;
  }
  Count(job, result, tally);
  return true;
}

class ImmediateSink : public IniSink {
 public:
  explicit ImmediateSink(Disk& disk) : disk_(disk) {}

  bool Put(IniJob job, std::string* error) override {
    if (failed_) return Report(error);
    if (!WriteJob(disk_, job, tally_, &error_)) {
      failed_ = true;
      failed_job_ = std::move(job);
      return Report(error);
    }
    return true;
  }
  bool Settle(std::string* error) override { return !failed_ || Report(error); }
  bool Finish(std::string* error) override { return Settle(error); }
  bool Holds(const std::string&) const override { return false; }
  IniTally Tally() const override { return tally_; }
  const IniJob& Failed() const override { return failed_job_; }

 private:
  bool Report(std::string* error) const {
    if (error) *error = error_;
    return false;
  }

  Disk& disk_;
  bool failed_ = false;
  std::string error_;
  IniJob failed_job_;
  IniTally tally_;
};

// The reader fills `queue_`; the writer takes all of it at once, works out
// each file outside the lock and gathers the files into a group, which the
// disk writes together (on Windows: one flush of the disk's cache for the
// whole group instead of one per file). A group is written once it holds
// kGroupFiles files or kGroupGames games, once it is kGroupAge old, when nothing else has come
// and the reader waits for it or has ended, or before a second file of the
// same name. Each side sleeps only when it must (the queue full, or empty)
// and is woken only when the other side knows it sleeps.
class WriterThreadSink : public IniSink {
 public:
  WriterThreadSink(Disk& disk, std::size_t capacity,
                   std::function<void()> on_failure)
      : disk_(disk),
        capacity_(capacity == 0 ? 1 : capacity),
        on_failure_(std::move(on_failure)) {
    queue_.reserve(capacity_);
    thread_ = std::thread([this] { WriteUntilDone(); });
  }

  ~WriterThreadSink() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      abort_ = true;
      if (writer_waiting_) work_.notify_one();
    }
    thread_.join();
  }

  bool Put(IniJob job, std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!failed_ && queue_.size() >= capacity_) WaitForRoom(lock);
    if (failed_) return Report(error);
    ++unplaced_[job.path];
    queue_.push_back(std::move(job));
    if (writer_waiting_) work_.notify_one();
    return true;
  }

  bool Settle(std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    settling_ = true;
    if (writer_waiting_) work_.notify_one();
    while (!failed_ && (busy_ || !queue_.empty() || !unplaced_.empty())) {
      WaitForRoom(lock);
    }
    settling_ = false;
    return !failed_ || Report(error);
  }

  bool Finish(std::string* error) override {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
        if (writer_waiting_) work_.notify_one();
      }
      thread_.join();
    }
    return !failed_ || Report(error);
  }

  bool Holds(const std::string& path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return unplaced_.count(path) != 0;
  }

  IniTally Tally() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return tally_;
  }
  const IniJob& Failed() const override { return failed_job_; }

 private:
  // One job of the group, worked out and waiting for its write.
  struct Planned {
    IniJob job;
    GameFileResult result;
    GamePlan plan;
  };

  static constexpr std::size_t kGroupFiles = 256;
  // Games whose files need no write (up to date, left alone) still wait in
  // the group to be counted in order; this bounds what they hold.
  static constexpr std::size_t kGroupGames = 1024;
  static constexpr std::chrono::milliseconds kGroupAge{500};

  void WaitForRoom(std::unique_lock<std::mutex>& lock) {
    reader_waiting_ = true;
    room_.wait(lock);
    reader_waiting_ = false;
  }

  bool Report(std::string* error) const {
    if (error) *error = error_;
    return false;
  }

  // Ends the writing with the failure of `job`'s file.
  void Fail(IniJob job, std::string error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
      error_ = std::move(error);
      failed_job_ = std::move(job);
      queue_.clear();
      unplaced_.clear();
      busy_ = false;
      if (reader_waiting_) room_.notify_one();
    }
    if (on_failure_) on_failure_();
  }

  // Writes the group and counts its files. False once a file failed: the
  // failure is then recorded.
  bool WriteGroup() {
    if (group_.empty()) return true;
    std::vector<FileWrite> writes;
    std::vector<std::size_t> job_of;  // the group's index of each write
    for (std::size_t i = 0; i < group_.size(); ++i) {
      const GamePlan& plan = group_[i].plan;
      if (!plan.write) continue;
      writes.push_back(FileWrite{group_[i].job.path, plan.bytes,
                                 plan.replaces ? &*plan.replaces : nullptr});
      job_of.push_back(i);
    }
    GroupWritten done;
    if (!writes.empty()) done = disk_.WriteFilesAtomically(writes);
    // A file that changed since it was read is read, merged and written
    // again on its own (or left to whoever keeps changing it).
    for (const std::size_t changed : done.changed) {
      Planned& planned = group_[job_of[changed]];
      std::string error;
      if (!UpdateGameIni(disk_, planned.job.path, planned.job.game_name,
                         planned.job.contents, planned.job.options,
                         /*dry_run=*/false, &planned.result, &error) &&
          !done.failed) {
        done.failed = true;
        done.failed_index = changed;
        done.placed = changed;
        done.error = std::move(error);
      }
    }
    const std::size_t counted =
        done.failed ? job_of[done.failed_index] : group_.size();
    IniTally tally;
    std::size_t write = 0;
    for (std::size_t i = 0; i < counted; ++i) {
      const Planned& planned = group_[i];
      // A file ahead of the failed one that did not take its name: its
      // group's flush failed, and it counts as unwritten.
      if (planned.plan.write && write++ >= done.placed) continue;
      Count(planned.job, planned.result, tally);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Add(tally_, std::move(tally));
      for (std::size_t i = 0; i < counted; ++i) {
        auto entry = unplaced_.find(group_[i].job.path);
        if (entry != unplaced_.end() && --entry->second == 0) {
          unplaced_.erase(entry);
        }
      }
    }
    if (done.failed) {
      Fail(std::move(group_[counted].job), std::move(done.error));
      group_.clear();
      return false;
    }
    group_.clear();
    group_paths_.clear();
    group_files_ = 0;
    return true;
  }

  // Works out `job` and adds it to the group, written first when it is
  // full or holds a file of the same name. False once a file failed.
  bool Take(IniJob&& job) {
    if (group_paths_.count(job.path) != 0 && !WriteGroup()) return false;
    Planned planned;
    std::string error;
    if (!PlanGameIni(disk_, job.path, job.game_name, job.contents, job.options,
                     &planned.result, &planned.plan, &error)) {
      // The files ahead of it go first.
      if (WriteGroup()) Fail(std::move(job), std::move(error));
      return false;
    }
    if (group_.empty()) group_start_ = std::chrono::steady_clock::now();
    group_paths_.insert(job.path);
    if (planned.plan.write) ++group_files_;
    planned.job = std::move(job);
    group_.push_back(std::move(planned));
    return (group_files_ < kGroupFiles && group_.size() < kGroupGames) ||
           WriteGroup();
  }

  void WriteUntilDone() {
    std::vector<IniJob> batch;
    batch.reserve(capacity_);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        busy_ = false;
        if (reader_waiting_) room_.notify_one();
        // An unfinished group waits for more files, up to its age, unless
        // the reader waits for it.
        while (queue_.empty() && !finishing_ && !abort_ &&
               (group_.empty() || !settling_)) {
          writer_waiting_ = true;
          bool timed_out = false;
          if (group_.empty()) {
            work_.wait(lock);
          } else {
            timed_out = work_.wait_until(lock, group_start_ + kGroupAge) ==
                        std::cv_status::timeout;
          }
          writer_waiting_ = false;
          if (timed_out) break;
        }
        if (abort_) return;
        if (queue_.empty() && group_.empty()) {
          if (finishing_) return;
          continue;
        }
        batch.swap(queue_);
        busy_ = true;
        if (reader_waiting_) room_.notify_one();
      }
      for (IniJob& job : batch) {
        if (!Take(std::move(job))) return;
      }
      batch.clear();
      const bool old =
          std::chrono::steady_clock::now() - group_start_ >= kGroupAge;
      bool idle = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle = queue_.empty() && (finishing_ || settling_);
      }
      if ((old || idle) && !WriteGroup()) return;
    }
  }

  Disk& disk_;
  const std::size_t capacity_;
  const std::function<void()> on_failure_;
  std::thread thread_;

  // The writer's own.
  std::vector<Planned> group_;
  std::set<std::string> group_paths_;
  std::size_t group_files_ = 0;  // files of the group to be written
  std::chrono::steady_clock::time_point group_start_;

  mutable std::mutex mutex_;
  std::condition_variable work_;  // the writer waits here for jobs
  std::condition_variable room_;  // the reader waits here for room
  std::vector<IniJob> queue_;
  // Paths of the files handed over and not yet in place or given up.
  std::map<std::string, int> unplaced_;
  bool writer_waiting_ = false;
  bool reader_waiting_ = false;
  bool busy_ = false;  // the writer holds a batch
  bool settling_ = false;  // the reader waits for every file to be in place
  bool finishing_ = false;
  bool abort_ = false;
  // The first failure; set once, under the lock, and then left alone.
  bool failed_ = false;
  std::string error_;
  IniJob failed_job_;
  IniTally tally_;  // under the lock
};

}  // namespace

std::unique_ptr<IniSink> MakeImmediateSink(Disk& disk) {
  return std::make_unique<ImmediateSink>(disk);
}

std::unique_ptr<IniSink> MakeWriterThreadSink(
    Disk& disk, std::size_t capacity, std::function<void()> on_failure) {
  return std::make_unique<WriterThreadSink>(disk, capacity,
                                            std::move(on_failure));
}

}  // namespace qv
