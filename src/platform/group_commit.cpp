#include "platform/group_commit.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/held_end.h"
#include "platform/paths.h"
#include "platform/temp_file.h"

namespace qv {

// A temporary file of a group, written and closed, waiting for its name.
struct GroupCommit::Pending {
  std::unique_ptr<PendingFile> file;
  bool made = false;  // its temporary file exists
  std::string error;  // why it failed, when it did
  bool flush_failed = false;
  bool full = false;  // flushed whole, the disk's cache included
};

// What became of a group, and for its first failure, the cause alone.
struct GroupCommit::Outcome {
  GroupWritten written;
  std::string cause;

  void Fail(std::size_t at, const std::string& where, std::string why) {
    written.failed = true;
    written.failed_index = at;
    written.error = where + ": " + why;
    cause = std::move(why);
  }
};

void GroupCommit::WriteTemporary(std::string_view contents, FileFlush how,
                                 Pending& file) {
  if (!file.file->Create(&file.error)) return;
  file.made = true;
  std::string why;
  bool ok = file.file->Write(contents, &why);
  if (ok && steps_.DataBeforeName()) {
    Flushed done = Flushed::kRefused;
    if (how == FileFlush::kWriteOut && !refused_.load()) {
      done = file.file->Flush(FileFlush::kWriteOut, &why);
      if (done == Flushed::kRefused) refused_.store(true);
    }
    // A full flush is never refused.
    if (done == Flushed::kRefused) {
      done = file.file->Flush(FileFlush::kFull, &why);
      file.full = done == Flushed::kDone;
    }
    file.flush_failed = done != Flushed::kDone;
    ok = !file.flush_failed;
  }
  std::string closing;
  if (!file.file->Close(&closing) && ok) {
    ok = false;
    why = std::move(closing);
  }
  if (!ok) file.error = why.empty() ? std::string("write failed") : why;
}

void GroupCommit::WriteSideBySide(const FileWrite* files,
                                  std::vector<Pending>& pending) {
  const std::size_t count = pending.size();
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> first_failed{count};
  const auto work = [&] {
    for (;;) {
      const std::size_t at = next.fetch_add(1);
      if (at >= count || at > first_failed.load()) return;
      WriteTemporary(files[at].contents, FileFlush::kWriteOut, pending[at]);
      if (pending[at].error.empty()) continue;
      std::size_t seen = first_failed.load();
      while (at < seen && !first_failed.compare_exchange_weak(seen, at)) {
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t threads = std::min<std::size_t>(kGroupWriters, count);
  for (std::size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

GroupCommit::Outcome GroupCommit::Commit(const std::vector<FileWrite>& files,
                                         bool own) {
  Outcome outcome;
  // Where names may come before the data is on disk, each file takes its
  // name as soon as it is written; else the group goes as one.
  const std::size_t batch = steps_.DataBeforeName() ? files.size() : 1;
  for (std::size_t from = 0; from < files.size() && !outcome.written.failed;
       from += batch) {
    const std::size_t to = std::min(files.size(), from + batch);
    // The files up to `end` go on; a file that may not be replaced ends
    // the group at its place.
    std::vector<Pending> pending;
    std::size_t end = from;
    for (; end < to; ++end) {
      std::string why;
      std::unique_ptr<PendingFile> file =
          own ? steps_.PrepareOutput(files[end].path)
              : steps_.Prepare(files[end].path, &why);
      if (!file) {
        outcome.Fail(end, files[end].path, std::move(why));
        break;
      }
      pending.emplace_back();
      pending.back().file = std::move(file);
    }
    // Held from the first temporary file's creation until the last is in
    // place or removed: no stop leaves one behind.
    HeldEnd held;
    if (to - from == 1 && !pending.empty()) {
      // A file alone is flushed whole: one flush instead of two.
      WriteTemporary(files[from].contents, FileFlush::kFull, pending[0]);
    } else if (!pending.empty()) {
      WriteSideBySide(&files[from], pending);
    }
    std::size_t written = 0;
    while (written < pending.size() && pending[written].error.empty()) {
      ++written;
    }
    if (written < pending.size()) {
      outcome.Fail(from + written, files[from + written].path,
                   pending[written].error);
      // Data that did not reach the disk may be any file's: none of the
      // group takes its name.
      if (pending[written].flush_failed) written = 0;
    }
    const bool written_out_only =
        steps_.DataBeforeName() &&
        std::any_of(pending.begin(), pending.begin() + written,
                    [](const Pending& file) { return !file.full; });
    if (written_out_only) {
      const std::string folder = FolderOf(files[from].path);
      std::string why;
      if (!steps_.FlushWrittenOut(folder, &why)) {
        outcome.Fail(from, folder, std::move(why));
        written = 0;
      }
    }
    for (std::size_t i = 0; i < written; ++i) {
      const std::size_t at = from + i;
      Pending& file = pending[i];
      if (files[at].replaces && !file.file->StillTheSame(*files[at].replaces)) {
        // Changed since it was read: left as it is, for the caller to read
        // again.
        file.file->Remove();
        file.made = false;
        outcome.written.changed.push_back(at);
        ++outcome.written.placed;
        continue;
      }
      std::string why;
      if (!file.file->Rename(&why)) {
        outcome.Fail(at, files[at].path, std::move(why));
        break;
      }
      file.made = false;
      ++outcome.written.placed;
    }
    for (Pending& file : pending) {
      if (file.made) file.file->Remove();
    }
  }
  return outcome;
}

GroupWritten GroupCommit::Write(const std::vector<FileWrite>& files) {
  return Commit(files).written;
}

Replaced GroupCommit::Put(const std::string& path, std::string_view contents,
                          const FileStamp* replaces, std::string* error) {
  const Outcome outcome = Commit({FileWrite{path, contents, replaces}});
  const GroupWritten& done = outcome.written;
  if (done.failed) {
    if (error) *error = outcome.cause;
    return Replaced::kFailed;
  }
  return done.changed.empty() ? Replaced::kPlaced : Replaced::kChanged;
}

bool GroupCommit::PutOwn(const std::string& path, std::string_view contents,
                         std::string* error) {
  const Outcome outcome =
      Commit({FileWrite{path, contents, nullptr}}, /*own=*/true);
  if (!outcome.written.failed) return true;
  if (error) *error = outcome.cause;
  return false;
}

std::string GroupCommit::FlushNote() const {
  return refused_.load()
             ? "each file was flushed to disk on its own (neither this "
               "system nor the ini folder's file system has a flush of a "
               "file's data alone here)"
             : std::string();
}

bool CommittingDisk::WriteFileAtomically(const std::string& path,
                                         std::string_view contents,
                                         std::string* error) {
  return commit_.Put(path, contents, nullptr, error) == Replaced::kPlaced;
}

bool CommittingDisk::WriteOwnFile(const std::string& path,
                                  std::string_view contents,
                                  std::string* error) {
  return commit_.PutOwn(path, contents, error);
}

Replaced CommittingDisk::ReplaceFileAtomically(const std::string& path,
                                               std::string_view contents,
                                               const FileStamp& replaces,
                                               std::string* error) {
  return commit_.Put(path, contents, &replaces, error);
}

GroupWritten CommittingDisk::WriteFilesAtomically(
    const std::vector<FileWrite>& files) {
  return commit_.Write(files);
}

std::string CommittingDisk::FlushNote() const { return commit_.FlushNote(); }

bool CommittingDisk::FlushFolder(const std::string& folder,
                                 std::string* error) {
  return steps_->FlushFolder(folder, error);
}

ExistingFile CommittingDisk::ReadExistingFile(const std::string& path,
                                              std::size_t max_bytes,
                                              std::string* bytes,
                                              std::string* error,
                                              FileStamp* stamp) {
  return Read(path, max_bytes, bytes, error, stamp, /*own=*/false);
}

ExistingFile CommittingDisk::ReadOwnFile(const std::string& path,
                                         std::size_t max_bytes,
                                         std::string* bytes,
                                         std::string* error) {
  return Read(path, max_bytes, bytes, error, nullptr, /*own=*/true);
}

std::size_t CommittingDisk::RemoveLeftovers(const std::string& folder) {
  return RemoveLeftoverTemporaryFiles(folder);
}

}  // namespace qv
