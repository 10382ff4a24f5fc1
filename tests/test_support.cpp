/*
 * Stands in for the disk, the process runner and the host with objects that hold their state in
 * memory, and adds helpers for real temporary files. FakeDisk answers from tables of files,
 * folders and staged failures, and logs the paths it was asked for. FakeProcessRunner picks its
 * answers by a program's first argument and, for a run to a file, puts the listing straight into
 * the FakeDisk it refers to. RecordingHost notes statuses, pumps, sleeps and stop questions in one
 * event list, so that their order can be checked.
 */
#include "test_support.h"

#include <mutex>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/paths.h"

namespace qv {

bool operator==(const Game& a, const Game& b) {
  return a.name == b.name && a.width == b.width && a.height == b.height &&
         a.vertical == b.vertical;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in qv and not in qv::test. A
// failed comparison then shows, for instance, {"alpha", 256x224, horizontal}.
void PrintTo(const Game& game, std::ostream* os) {
  *os << "{\"" << game.name << "\", " << game.width << "x" << game.height
      << (game.vertical ? ", vertical}" : ", horizontal}");
}

bool operator==(const ModeMatch& a, const ModeMatch& b) {
  return a.target_width == b.target_width &&
         a.target_height == b.target_height &&
         a.chosen_width == b.chosen_width &&
         a.chosen_height == b.chosen_height &&
         a.height_capped == b.height_capped && a.no_mode_fits == b.no_mode_fits;
}

void PrintTo(const ModeMatch& m, std::ostream* os) {
  *os << "{target " << m.target_width << "x" << m.target_height << ", chosen "
      << m.chosen_width << "x" << m.chosen_height
      << (m.height_capped ? ", capped" : "")
      << (m.no_mode_fits ? ", no mode fits}" : "}");
}

}  // namespace qv

namespace qv::test {
namespace {

// Hands out its text in pieces and then fails, so that a reader meets an error where the end of
// the data would be. An empty text fails at the first read.
class FailingSource : public ByteSource {
 public:
  // A chunk of 0 becomes 1: pieces of 0 bytes would never move offset_ forward, and the error
  // would never be reached.
  FailingSource(std::string text, std::string error, std::size_t chunk)
      : text_(std::move(text)),
        error_(std::move(error)),
        chunk_(chunk == 0 ? 1 : chunk) {}

  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    if (offset_ >= text_.size()) {
      if (error != nullptr) *error = error_;
      return -1;
    }
    // With 10 bytes of text, a chunk of 4 and a buffer of 256, the reads give 4, 4 and 2 bytes,
    // then -1.
    const std::size_t count = std::min({size, chunk_, text_.size() - offset_});
    std::memcpy(buffer, text_.data() + offset_, count);
    offset_ += count;
    return static_cast<std::ptrdiff_t>(count);
  }

 private:
  std::string text_;
  std::string error_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

// The outcome is settled at construction. Wait returns it whether or not the output was read, and
// Kill does not alter it.
class FakeRunningProcess : public RunningProcess {
 public:
  FakeRunningProcess(std::string output, ProcessOutcome outcome)
      : output_(MakeStringSource(std::move(output))),
        outcome_(std::move(outcome)) {}
  // The source belongs to this object, so the reference must not be used after the process object
  // is gone.
  ByteSource& Output() override { return *output_; }
  ProcessOutcome Wait() override { return outcome_; }
  void Kill() override {}

 private:
  std::unique_ptr<ByteSource> output_;
  ProcessOutcome outcome_;
};

// The result is known from the start; Collect hands out a copy, so asking twice gives the same
// answer.
class FakePendingOutput : public PendingOutput {
 public:
  explicit FakePendingOutput(CapturedOutput captured)
      : captured_(std::move(captured)) {}
  CapturedOutput Collect() override { return captured_; }

 private:
  CapturedOutput captured_;
};

// The folder part of `path`, by the system's rule: `/` separates, and on
// Windows `\` too.
std::string ParentOf(const std::string& path) {
  // The character after the one-letter "a" is the separator JoinPath uses on this system, which
  // spares a platform switch here.
  const std::string separators = std::string("/") + JoinPath("a", "b")[1];
  const std::size_t slash = path.find_last_of(separators);
  // A bare name has the parent "", and so has "/x", whose one separator stands at position 0.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<ByteSource> MakeFailingSource(std::string text,
                                              std::string error,
                                              std::size_t chunk) {
  return std::make_unique<FailingSource>(std::move(text), std::move(error),
                                         chunk);
}

// ---------------------------------------------------------------- FakeDisk

bool FakeDisk::FileExists(const std::string& path) {
  // std::mutex is not recursive: a method that holds mutex_ must not call another one that locks
  // it, or it would deadlock.
  std::lock_guard<std::mutex> lock(mutex_);
  return files.count(path) != 0;
}

bool FakeDisk::FolderExists(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  return folders.count(path) != 0;
}

bool FakeDisk::CanRun(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A file counts as runnable unless a test lists it in not_runnable.
  return files.count(path) != 0 && not_runnable.count(path) == 0;
}

bool FakeDisk::CanWriteIn(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  return folders.count(folder) != 0 && not_writable.count(folder) == 0;
}

bool FakeDisk::EntryExists(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // `entries` holds paths that exist without being in `files` or `folders`; each carries the
  // answer ReadExistingFile gives for it.
  return files.count(path) != 0 || folders.count(path) != 0 ||
         entries.count(path) != 0;
}

bool FakeDisk::RemoveFile(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Logged before the lookup, so an attempt on a missing file is recorded too.
  removed.push_back(path);
  if (files.erase(path) == 0) {
    if (error != nullptr) *error = kFileNotFound;
    return false;
  }
  return true;
}

std::unique_ptr<ByteSource> FakeDisk::OpenForReading(const std::string& path,
                                                     std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  opened.push_back(path);
  auto it = files.find(path);
  // A missing file is reported before any staged failure, so the failure tables matter just for
  // paths in `files`.
  if (it == files.end()) {
    if (error != nullptr) *error = kFileNotFound;
    return nullptr;
  }
  auto locked = open_failures.find(path);
  // The value is the number of opens still to fail: with 2, the first two opens fail and the third
  // goes on to the checks below. This lets a test exercise retries.
  if (locked != open_failures.end() && locked->second > 0) {
    --locked->second;
    if (error != nullptr) *error = "The file is in use by another process";
    return nullptr;
  }
  if (unreadable.count(path) != 0) {
    if (error != nullptr) *error = kFileAccessDenied;
    return nullptr;
  }
  auto failing = read_errors.find(path);
  // Unlike `unreadable`, which refuses the open, this lets the open succeed; the error comes after
  // the whole contents have been read.
  if (failing != read_errors.end()) {
    return MakeFailingSource(it->second, failing->second);
  }
  return MakeStringSource(it->second);
}

namespace {

// Builds the stamp from the bytes alone, so equal contents give an equal size and id, even after a
// rewrite. modified_ns keeps its default; StampOfFile and FilesIn set it afterwards.
FileStamp StampOfBytes(const std::string& bytes) {
  FileStamp stamp;
  stamp.size = static_cast<std::int64_t>(bytes.size());
  stamp.id = std::hash<std::string>{}(bytes);
  return stamp;
}

}  // namespace

Replaced FakeDisk::RemoveUnchangedFile(const std::string& path,
                                       const FileStamp& removes,
                                       std::string* error) {
  // The hook runs before the lock is taken, so it can call this disk's own methods to change the
  // file, as another program might between the caller's stamp and this removal.
  if (before_remove) before_remove(path);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files.find(path);
  // A file that has vanished counts as changed. Nothing is logged in `removed` then, since no
  // removal was tried.
  if (it == files.end() || StampOfBytes(it->second) != removes) {
    return Replaced::kChanged;
  }
  removed.push_back(path);
  // failing_writes makes removals fail as well; the file stays, though the attempt is in the log.
  if (failing_writes.count(path) != 0) {
    if (error != nullptr) *error = "Disk full";
    return Replaced::kFailed;
  }
  files.erase(it);
  return Replaced::kPlaced;
}

ExistingFile FakeDisk::ReadExistingFile(const std::string& path,
                                        std::size_t max_bytes,
                                        std::string* bytes, std::string* error,
                                        FileStamp* stamp) {
  std::lock_guard<std::mutex> lock(mutex_);
  read_existing.push_back(path);
  // The order of the checks decides when a path is in several tables: folder, then `entries`, then
  // missing, read-only, unreadable and too large.
  if (folders.count(path) != 0) return ExistingFile::kFolder;
  if (const auto entry = entries.find(path); entry != entries.end()) {
    return entry->second;
  }
  auto it = files.find(path);
  if (it == files.end()) return ExistingFile::kNone;
  if (read_only.count(path) != 0) return ExistingFile::kReadOnly;
  if (unreadable.count(path) != 0) {
    if (error != nullptr) *error = kFileAccessDenied;
    return ExistingFile::kUnreadable;
  }
  // A file of exactly max_bytes still passes. The early returns leave `bytes` and `stamp` as they
  // were.
  if (it->second.size() > max_bytes) return ExistingFile::kTooLarge;
  *bytes = it->second;
  if (stamp != nullptr) *stamp = StampOfBytes(it->second);
  return ExistingFile::kFile;
}

Replaced FakeDisk::ReplaceFileAtomically(const std::string& path,
                                         std::string_view contents,
                                         const FileStamp& replaces,
                                         std::string* error) {
  if (before_replace) before_replace(path);
  {
    // The lock covers just the comparison and ends with this block, because WriteFileAtomically
    // locks the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files.find(path);
    if (it == files.end() || StampOfBytes(it->second) != replaces) {
      return Replaced::kChanged;
    }
  }
  return WriteFileAtomically(path, contents, error) ? Replaced::kPlaced
                                                    : Replaced::kFailed;
}

bool FakeDisk::WriteFileAtomically(const std::string& path,
                                   std::string_view contents,
                                   std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refused writes are logged too. All refusals come before `files` is touched, so a failed write
  // leaves the old contents in place.
  written.push_back(path);
  if (failing_writes.count(path) != 0) {
    if (error != nullptr) *error = "Disk full";
    return false;
  }
  // The parent must already be in `folders`: writing "/a/b.ini" needs "/a".
  if (folders.count(ParentOf(path)) == 0) {
    if (error != nullptr) *error = "Path not found";
    return false;
  }
  if (folders.count(path) != 0) {
    if (error != nullptr) *error = kIsAFolder;
    return false;
  }
  if (files.count(path) != 0 && read_only.count(path) != 0) {
    if (error != nullptr) *error = kFileAccessDenied;
    return false;
  }
  files[path] = std::string(contents);
  // The count of successful writes serves as the clock, so a later write gets a later time without
  // any real waiting.
  modified[path] = ++writes_;
  return true;
}

bool FakeDisk::StampOfFile(const std::string& path, FileStamp* stamp,
                           std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files.find(path);
  if (it == files.end()) {
    *error = kFileNotFound;
    return false;
  }
  *stamp = StampOfBytes(it->second);
  // A file that a test put straight into `files` has no recorded write and reports the time 0.
  stamp->modified_ns = modified.count(path) ? modified[path] : 0;
  return true;
}

bool FakeDisk::MakeOwnFolder(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (others_folders.count(path) != 0) {
    *error = "the folder belongs to another user";
    return false;
  }
  if (files.count(path) != 0) {
    *error = "not a folder";
    return false;
  }
  // Adds the missing parents too: "/a/b/c" puts in "/a/b/c", "/a/b" and "/a", then stops at the
  // empty parent.
  for (std::string at = path; !at.empty() && at != "/"; at = ParentOf(at)) {
    folders.insert(at);
  }
  return true;
}

std::vector<std::pair<std::string, FileStamp>> FakeDisk::FilesIn(
    const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<std::string, FileStamp>> found;
  for (const auto& [path, bytes] : files) {
    // Files in subfolders are passed over, as their direct parent is another folder.
    if (ParentOf(path) != folder) continue;
    FileStamp stamp = StampOfBytes(bytes);
    stamp.modified_ns = modified.count(path) ? modified[path] : 0;
    // The 1 drops the separator: "/a/b.ini" in "/a" becomes "b.ini". So `folder` must come without
    // a separator at its end.
    found.emplace_back(path.substr(folder.size() + 1), stamp);
  }
  return found;
}

std::size_t FakeDisk::RemoveLeftovers(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  cleaned.push_back(folder);
  // A folder without an entry gets one with 0. The count is cleared below, so a second cleaning
  // finds nothing.
  const std::size_t found = leftovers[folder];
  leftovers[folder] = 0;
  return found;
}

GroupWritten FakeDisk::WriteFilesAtomically(
    const std::vector<FileWrite>& files) {
  {
    // Notes the size of the group, then lets the lock go before the base version runs, so that it
    // can call this class's locking methods.
    std::lock_guard<std::mutex> lock(mutex_);
    groups.push_back(files.size());
  }
  return Disk::WriteFilesAtomically(files);
}

bool FakeDisk::FlushFolder(const std::string& folder, std::string* error) {
  flushed.push_back(folder);
  // The hook runs after the flush is logged and before the staged error is looked at, so it is
  // called for failing flushes too.
  if (on_flush) on_flush(folder);
  if (flush_error.has_value()) {
    if (error != nullptr) *error = *flush_error;
    return false;
  }
  return true;
}

std::vector<std::string> FakeDisk::FilesUnder(std::string_view prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> found;
  for (const auto& [path, bytes] : files) {
    // Compares text, not folders: "/a" also matches "/ab/x". End the prefix with a separator to
    // stay within one folder.
    if (path.compare(0, prefix.size(), prefix) == 0) found.push_back(path);
  }
  return found;
}

// ------------------------------------------------------- FakeProcessRunner

ProcessOutcome FakeProcessRunner::RunToFile(
    const std::string& program, const std::vector<std::string>& args,
    const std::string& output_path, std::unique_ptr<ByteSource>*) {
  calls.push_back({program, args, output_path, false});
  // The listing is stored whatever the outcome, so a run that fails after writing its output can
  // be staged. Without a listing no file appears.
  if (const auto text = ListingOf(args)) disk_.files[output_path] = *text;
  return OutcomeOf(args);
}

std::unique_ptr<RunningProcess> FakeProcessRunner::Start(
    const std::string& program, const std::vector<std::string>& args,
    ProcessOutcome* started) {
  calls.push_back({program, args, std::string(), true});
  const ProcessOutcome ends = OutcomeOf(args);
  // A failed start is reported at once with a null result; any other outcome is kept until Wait is
  // called on the returned process.
  if (ends.kind == ProcessOutcome::Kind::kCouldNotStart) {
    if (started != nullptr) *started = ends;
    return nullptr;
  }
  // Where no listing is set, the process has empty output.
  return std::make_unique<FakeRunningProcess>(
      ListingOf(args).value_or(std::string()), ends);
}

// An entry for the first argument wins over the general listing, so one runner can answer
// differently to, say, -listinfo and another option.
std::optional<std::string> FakeProcessRunner::ListingOf(
    const std::vector<std::string>& args) const {
  if (!args.empty()) {
    if (auto it = listing_for.find(args[0]); it != listing_for.end()) {
      return it->second;
    }
  }
  return listing;
}

// Follows the same rule as ListingOf but with its own table, so an argument may have its own
// listing and still end with the general outcome.
ProcessOutcome FakeProcessRunner::OutcomeOf(
    const std::vector<std::string>& args) const {
  if (!args.empty()) {
    if (auto it = outcome_for.find(args[0]); it != outcome_for.end()) {
      return it->second;
    }
  }
  return outcome;
}

std::unique_ptr<PendingOutput> FakeProcessRunner::StartCapture(
    const std::string& program, const std::vector<std::string>& args,
    std::size_t /*max_bytes*/, int /*max_ms*/) {
  // Captures have a log of their own, apart from `calls`. The size and time limits are ignored:
  // the staged result comes back whole.
  captures.push_back({program, args, std::string(), true});
  if (!args.empty()) {
    if (const auto it = capture_for.find(args[0]); it != capture_for.end()) {
      return std::make_unique<FakePendingOutput>(it->second);
    }
  }
  return std::make_unique<FakePendingOutput>(option_list);
}

ProcessOutcome ExitedWith(int code) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::kExited;
  outcome.code = code;
  return outcome;
}

ProcessOutcome CouldNotStart(std::string why) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::kCouldNotStart;
  outcome.error = std::move(why);
  return outcome;
}

// ----------------------------------------------------------- RecordingHost

void RecordingHost::SetStatus(const std::string& text) {
  statuses.push_back(text);
  events.push_back("status:" + text);
  // With 3, the third status sets `stop`. A negative value turns this off.
  if (stop_after_statuses >= 0 &&
      statuses.size() >= static_cast<std::size_t>(stop_after_statuses)) {
    stop = true;
  }
  if (stop_on_status.has_value() && text == *stop_on_status) stop = true;
}

void RecordingHost::Pump() {
  ++pumps;
  events.push_back("pump");
}

void RecordingHost::Sleep(int milliseconds) {
  sleeps.push_back(milliseconds);
  events.push_back("sleep:" + std::to_string(milliseconds));
}

bool RecordingHost::StopRequested() {
  events.push_back("stop?");
  // A 0 means a stop before any status is shown, which SetStatus alone could not bring about if
  // the first question comes earlier.
  if (stop_after_statuses == 0) stop = true;
  return stop;
}

bool RecordingHost::SettleStop() {
  // Stages a stop that is still on its way: StopRequested alone does not see it, but settling
  // makes it arrive and stay.
  if (stop_on_the_way) stop = true;
  return StopRequested();
}

void RecordingHost::Notice256x264(const std::string& game_name) {
  notices.push_back(game_name);
  events.push_back("notice:" + game_name);
}

void RecordingHost::GameDone(const GameReport& report) {
  reports.push_back(report);
}

void RecordingHost::GamePassedOver(const std::string& name,
                                   bool /*class_name*/) {
  passed_over.push_back(name);
}

void RecordingHost::ReadingXmlInstead(const std::string& emulator_said,
                                      const std::string& ended) {
  xml_fallbacks.push_back(emulator_said + " | " + ended);
}

int RecordingHost::SleepsOf(int milliseconds) const {
  return static_cast<int>(
      std::count(sleeps.begin(), sleeps.end(), milliseconds));
}

// ----------------------------------------------------------------- TempDir

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory returns false for a name that already exists, so a folder made by another run
  // is not taken over; a new random name is tried instead, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("qv_test_" + std::to_string(random() % 1000000000000ull));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The calls that take an error code are used because an exception leaving a destructor would end
  // the test program.
  std::error_code ignored;
  // Give back write permission first, so that read-only test files go too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator();
       it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Join(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives no fixed order; sorting lets tests compare against a plain list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  // Binary mode keeps CR LF as it is on Windows, so tests can check exact line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // For an empty file this sets the fail bit of `bytes`, but str() still gives the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

VariableLookup Variables(std::map<std::string, std::string> values) {
  // The lambda holds its own copy of the map, so the lookup outlives this call. A variable set to
  // "" is found, unlike one that is absent.
  return [values](const std::string& name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace qv::test
