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
#include "platform/group_commit.h"

namespace qv {

namespace {

// Brings each file up to date inside Put, on the caller's thread; with
// `dry_run`, works each out without writing it.
class ImmediateSink : public IniSink {
 public:
  ImmediateSink(Disk& disk, bool dry_run) : IniSink(disk), dry_run_(dry_run) {}

  bool Settle(std::string* error) override { return !failed_ || Report(error); }
  bool Finish(std::string* error) override { return Settle(error); }
  bool Holds(const std::string&) const override { return false; }
  IniTally Tally() const override { return tally_; }

 protected:
  bool Take(IniJob job, bool left_alone, std::optional<GameFileResult>* decided,
            std::string* error) override {
    if (failed_) return Report(error);
    GameFileResult result;
    if (left_alone) {
      result.outcome = WriteOutcome::kLeftAlone;
    } else if (!UpdateGameIni(disk_, job.path, job.game_name, job.contents,
                              job.keys, job.options, dry_run_, &result,
                              &error_)) {
      failed_ = true;
      return Report(error);
    }
    tally_.Count(job.path, result);
    if (dry_run_) *decided = result;
    return true;
  }

 private:
  bool Report(std::string* error) const {
    if (error) *error = error_;
    return false;
  }

  const bool dry_run_;
  bool failed_ = false;
  std::string error_;
  IniTally tally_;
};

// The reader fills `queue_`; the writer takes all of it at once, works out
// each file outside the lock and gathers the files into a group, which the
// disk writes together (on Windows: one flush of the disk's cache for the
// whole group instead of one per file). A group is written once it holds
// as many files or games as a commit takes (kGroupFiles, kGroupGames), once
// it is kGroupAge old, when nothing else has come and the reader waits for
// it or has ended, or before a second file of the same name. Each side
// sleeps only when it must (the queue full, or empty) and is woken only when
// the other side knows it sleeps.
class WriterThreadSink : public IniSink {
 public:
  WriterThreadSink(Disk& disk, std::size_t capacity,
                   std::function<void()> on_failure)
      : IniSink(disk),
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

 protected:
  bool Take(IniJob job, bool left_alone, std::optional<GameFileResult>*,
            std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!failed_ && queue_.size() >= capacity_) WaitForRoom(lock);
    if (failed_) return Report(error);
    if (!left_alone) ++unplaced_[job.path];
    queue_.push_back(Queued{std::move(job), left_alone});
    if (writer_waiting_) work_.notify_one();
    return true;
  }

 private:
  // A job as it waits in the queue: a file left alone waits too, to be
  // counted in its turn.
  struct Queued {
    IniJob job;
    bool left_alone = false;
  };
  // One job of the group, worked out and waiting for its write.
  struct Planned {
    IniJob job;
    bool left_alone = false;
    GameFileResult result;
    GamePlan plan;
  };

  void WaitForRoom(std::unique_lock<std::mutex>& lock) {
    reader_waiting_ = true;
    room_.wait(lock);
    reader_waiting_ = false;
  }

  bool Report(std::string* error) const {
    if (error) *error = error_;
    return false;
  }

  // Ends the writing with the failure of a job's file.
  void Fail(std::string error) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
      error_ = std::move(error);
      queue_.clear();
      unplaced_.clear();
      busy_ = false;
      if (reader_waiting_) room_.notify_one();
    }
    if (on_failure_) on_failure_();
  }

  // What became of the group's files on disk, by the group's index.
  struct GroupDone {
    bool failed = false;
    std::size_t failed_job = 0;  // the job whose file failed
    std::string error;
    // Jobs ahead of the failed one whose file did not take its name (their
    // flush failed with it): they count as not written.
    std::vector<char> unplaced;
  };

  // Writes the files of the group's jobs [from, to) together, none of them
  // to be removed. False once one failed (`done` says which).
  bool WriteTogether(std::size_t from, std::size_t to, GroupDone& done) {
    std::vector<FileWrite> writes;
    std::vector<std::size_t> job_of;  // the group's index of each write
    for (std::size_t i = from; i < to; ++i) {
      const GamePlan& plan = group_[i].plan;
      if (!plan.write) continue;
      writes.push_back(FileWrite{group_[i].job.path, plan.bytes,
                                 plan.replaces ? &*plan.replaces : nullptr});
      job_of.push_back(i);
    }
    if (writes.empty()) return true;
    GroupWritten written = disk_.WriteFilesAtomically(writes);
    // A file that changed since it was read is read, merged and written
    // again on its own (or left to whoever keeps changing it).
    for (const std::size_t changed : written.changed) {
      Planned& planned = group_[job_of[changed]];
      std::string error;
      if (!Redo(planned, &error) && !written.failed) {
        written.failed = true;
        written.failed_index = changed;
        written.placed = changed;
        written.error = std::move(error);
      }
    }
    if (!written.failed) return true;
    done.failed = true;
    done.failed_job = job_of[written.failed_index];
    done.error = std::move(written.error);
    for (std::size_t w = written.placed; w < written.failed_index; ++w) {
      done.unplaced[job_of[w]] = 1;
    }
    return false;
  }

  // Removes the file of the group's job `i` (plan.remove), or, when it has
  // changed since it was read, works it out again. False once it failed.
  bool RemoveOne(std::size_t i, GroupDone& done) {
    Planned& planned = group_[i];
    std::string error;
    switch (WritePlanned(disk_, planned.job.path, planned.plan, &error)) {
      case Replaced::kPlaced:
        return true;
      case Replaced::kChanged:
        if (Redo(planned, &error)) return true;
        break;
      case Replaced::kFailed:
        break;
    }
    done.failed = true;
    done.failed_job = i;
    done.error = std::move(error);
    return false;
  }

  // Brings a job's file up to date on its own, after it changed.
  bool Redo(Planned& planned, std::string* error) {
    return UpdateGameIni(disk_, planned.job.path, planned.job.game_name,
                         planned.job.contents, planned.job.keys,
                         planned.job.options, /*dry_run=*/false,
                         &planned.result, error);
  }

  // Writes the group and counts its files. False once a file failed: the
  // failure is then recorded. The files to be written go to the disk
  // together, those between two files to be removed at a time, and each
  // file to be removed goes after the files ahead of it: the group's files
  // are done in their order.
  bool WriteGroup() {
    if (group_.empty()) return true;
    GroupDone done;
    done.unplaced.assign(group_.size(), 0);
    for (std::size_t from = 0; from < group_.size();) {
      std::size_t to = from;
      while (to < group_.size() && !group_[to].plan.remove) ++to;
      if (!WriteTogether(from, to, done)) break;
      if (to == group_.size() || !RemoveOne(to, done)) break;
      from = to + 1;
    }
    const std::size_t counted = done.failed ? done.failed_job : group_.size();
    IniTally tally;
    for (std::size_t i = 0; i < counted; ++i) {
      // A file ahead of the failed one that did not take its name: its
      // group's flush failed, and it counts as done with but unwritten.
      if (done.unplaced[i]) {
        ++tally.files;
        continue;
      }
      tally.Count(group_[i].job.path, group_[i].result);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tally_.Add(std::move(tally));
      for (std::size_t i = 0; i < counted; ++i) {
        if (group_[i].left_alone) continue;
        auto entry = unplaced_.find(group_[i].job.path);
        if (entry != unplaced_.end() && --entry->second == 0) {
          unplaced_.erase(entry);
        }
      }
    }
    if (done.failed) {
      Fail(std::move(done.error));
      group_.clear();
      return false;
    }
    group_.clear();
    group_paths_.clear();
    group_files_ = 0;
    return true;
  }

  // Works out a job and adds it to the group, written first when it is
  // full or holds a file of the same name. A file left alone joins the
  // group only to be counted in its turn. False once a file failed.
  bool Plan(Queued&& queued) {
    IniJob& job = queued.job;
    Planned planned;
    planned.left_alone = queued.left_alone;
    if (queued.left_alone) {
      planned.result.outcome = WriteOutcome::kLeftAlone;
    } else {
      if (group_paths_.count(job.path) != 0 && !WriteGroup()) return false;
      std::string error;
      if (!PlanGameIni(disk_, job.path, job.game_name, job.contents, job.keys,
                       job.options, &planned.result, &planned.plan, &error)) {
        // The files ahead of it go first.
        if (WriteGroup()) Fail(std::move(error));
        return false;
      }
      group_paths_.insert(job.path);
    }
    if (group_.empty()) group_start_ = std::chrono::steady_clock::now();
    if (planned.plan.write || planned.plan.remove) ++group_files_;
    planned.job = std::move(job);
    group_.push_back(std::move(planned));
    return (group_files_ < kGroupFiles && group_.size() < kGroupGames) ||
           WriteGroup();
  }

  void WriteUntilDone() {
    std::vector<Queued> batch;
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
      for (Queued& queued : batch) {
        if (!Plan(std::move(queued))) return;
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

  const std::size_t capacity_;
  const std::function<void()> on_failure_;
  std::thread thread_;

  // The writer's own.
  std::vector<Planned> group_;
  std::set<std::string> group_paths_;
  std::size_t group_files_ = 0;  // files of the group to write or remove
  std::chrono::steady_clock::time_point group_start_;

  mutable std::mutex mutex_;
  std::condition_variable work_;  // the writer waits here for jobs
  std::condition_variable room_;  // the reader waits here for room
  std::vector<Queued> queue_;
  // Paths of the files handed over and not yet in place or given up.
  std::map<std::string, int> unplaced_;
  bool writer_waiting_ = false;
  bool reader_waiting_ = false;
  bool busy_ = false;      // the writer holds a batch
  bool settling_ = false;  // the reader waits for every file to be in place
  bool finishing_ = false;
  bool abort_ = false;
  // The first failure; set once, under the lock, and then left alone.
  bool failed_ = false;
  std::string error_;
  IniTally tally_;  // under the lock
};

}  // namespace

bool IniSink::Put(IniJob job, std::optional<GameFileResult>* decided,
                  std::string* error) {
  decided->reset();
  // The same name earlier in the run may still be on its way.
  const bool left_alone =
      LeftAloneWithoutOverwrite(disk_, job.path, job.options) ||
      (!job.options.overwrite && !job.options.remove && Holds(job.path));
  if (left_alone) {
    GameFileResult result;
    result.outcome = WriteOutcome::kLeftAlone;
    *decided = result;
  }
  return Take(std::move(job), left_alone, decided, error);
}

std::unique_ptr<IniSink> MakeImmediateSink(Disk& disk) {
  return std::make_unique<ImmediateSink>(disk, /*dry_run=*/false);
}

std::unique_ptr<IniSink> MakeDryRunSink(Disk& disk) {
  return std::make_unique<ImmediateSink>(disk, /*dry_run=*/true);
}

std::unique_ptr<IniSink> MakeWriterThreadSink(
    Disk& disk, std::size_t capacity, std::function<void()> on_failure) {
  return std::make_unique<WriterThreadSink>(disk, capacity,
                                            std::move(on_failure));
}

}  // namespace qv
