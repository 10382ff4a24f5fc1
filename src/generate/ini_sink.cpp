#include "generate/ini_sink.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "generate/game_file.h"

namespace qv {
namespace {

// Writes one job and counts it; on failure `error` names the file and the
// cause.
bool WriteJob(Disk& disk, const IniJob& job, IniTally& tally,
              std::string* error) {
  GameFileResult result;
  if (!UpdateGameIni(disk, job.path, job.game_name, job.contents, job.options,
                     /*dry_run=*/false, &result, error)) {
    return false;
  }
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
    case WriteOutcome::kLeftAlone:
      break;
  }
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

// The reader fills `queue_`; the writer takes all of it at once and writes
// it outside the lock. Each side sleeps only when it must (the queue full,
// or empty) and is woken only when the other side knows it sleeps.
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
    queue_.push_back(std::move(job));
    if (writer_waiting_) work_.notify_one();
    return true;
  }

  bool Settle(std::string* error) override {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!failed_ && (busy_ || !queue_.empty())) WaitForRoom(lock);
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

  IniTally Tally() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return tally_;
  }
  const IniJob& Failed() const override { return failed_job_; }

 private:
  void WaitForRoom(std::unique_lock<std::mutex>& lock) {
    reader_waiting_ = true;
    room_.wait(lock);
    reader_waiting_ = false;
  }

  bool Report(std::string* error) const {
    if (error) *error = error_;
    return false;
  }

  void WriteUntilDone() {
    std::vector<IniJob> batch;
    batch.reserve(capacity_);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        busy_ = false;
        if (reader_waiting_) room_.notify_one();
        while (queue_.empty() && !finishing_ && !abort_) {
          writer_waiting_ = true;
          work_.wait(lock);
          writer_waiting_ = false;
        }
        if (abort_ || queue_.empty()) return;
        batch.swap(queue_);
        busy_ = true;
        if (reader_waiting_) room_.notify_one();
      }
      for (IniJob& job : batch) {
        std::string error;
        IniTally tally;
        const bool done = WriteJob(disk_, job, tally, &error);
        if (done) {
          std::lock_guard<std::mutex> lock(mutex_);
          tally_.written += tally.written;
          tally_.up_to_date += tally.up_to_date;
          tally_.owners_lines += tally.owners_lines;
          for (std::string& path : tally.too_large) {
            tally_.too_large.push_back(std::move(path));
          }
        }
        if (!done) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
            error_ = std::move(error);
            failed_job_ = std::move(job);
            queue_.clear();
            busy_ = false;
            if (reader_waiting_) room_.notify_one();
          }
          if (on_failure_) on_failure_();
          return;
        }
      }
      batch.clear();
    }
  }

  Disk& disk_;
  const std::size_t capacity_;
  const std::function<void()> on_failure_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable work_;  // the writer waits here for jobs
  std::condition_variable room_;  // the reader waits here for room
  std::vector<IniJob> queue_;
  bool writer_waiting_ = false;
  bool reader_waiting_ = false;
  bool busy_ = false;  // the writer holds a batch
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
