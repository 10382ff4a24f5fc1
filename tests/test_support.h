#pragma once
// Fakes and helpers shared by the unit tests: an in-memory disk, an emulator
// that hands back a prepared listing, a host that records what the run and
// the listing reader ask of it, and a temporary folder on the real disk.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generate/mode_match.h"
#include "generate/run.h"
#include "platform/byte_source.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace qv {

// Comparison and printing of the core's records, for matchers and messages.
bool operator==(const Game& a, const Game& b);
void PrintTo(const Game& game, std::ostream* os);
bool operator==(const ModeMatch& a, const ModeMatch& b);
void PrintTo(const ModeMatch& match, std::ostream* os);

}  // namespace qv

namespace qv::test {

// A matcher result: target size, chosen size and the height cap flag.
inline ModeMatch M(int target_w, int target_h, int chosen_w, int chosen_h,
                   bool capped = false) {
  ModeMatch m;
  m.target_width = target_w;
  m.target_height = target_h;
  m.chosen_width = chosen_w;
  m.chosen_height = chosen_h;
  m.height_capped = capped;
  return m;
}

// A ByteSource that hands out `text` in pieces of at most `chunk` bytes and
// then fails with `error` instead of reporting the end.
std::unique_ptr<ByteSource> MakeFailingSource(std::string text,
                                              std::string error,
                                              std::size_t chunk = 4096);

// The variables in `values` alone, as an environment of the test's own.
VariableLookup Variables(std::map<std::string, std::string> values);

// A disk held in memory. Paths are plain keys: no normalisation.
class FakeDisk : public Disk {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  // Existing files that cannot be replaced (write fails, old bytes stay).
  std::set<std::string> read_only;
  // Paths whose write fails, whether or not they exist.
  std::set<std::string> failing_writes;
  // Paths that exist but fail to open for reading ("File access denied").
  std::set<std::string> unreadable;
  // Paths whose reading fails with this error after their bytes are read.
  std::map<std::string, std::string> read_errors;
  // Number of further opens of a path that fail as if the file were locked.
  std::map<std::string, int> open_failures;
  // When set, FlushFolder fails with this text.
  std::optional<std::string> flush_error;
  // Called by FlushFolder with the folder, before it answers.
  std::function<void(const std::string&)> on_flush;
  // Called by ReplaceFileAtomically with the path, before it looks whether
  // the file is still the one read: another program's edit in between.
  std::function<void(const std::string&)> before_replace;
  // The same for RemoveUnchangedFile.
  std::function<void(const std::string&)> before_remove;
  // Entries that are neither a file nor a folder, and what ReadExistingFile
  // finds them to be: a link (kLink) or a special file (kNotAFile).
  std::map<std::string, ExistingFile> entries;

  // Files that are not programs this user may start (CanRun).
  std::set<std::string> not_runnable;
  // Folders this user may not make files in (CanWriteIn).
  std::set<std::string> not_writable;
  // Folders that MakeOwnFolder finds to be another user's.
  std::set<std::string> others_folders;
  // The order of the last write of each path (WriteFileAtomically), as the
  // modification time in its stamp.
  std::map<std::string, std::int64_t> modified;

  // What the disk was asked to do, in order.
  std::vector<std::string> removed;
  std::vector<std::string> opened;
  // Paths looked at by ReadExistingFile.
  std::vector<std::string> read_existing;
  std::vector<std::string> written;
  std::vector<std::string> flushed;
  // The size of each group written by WriteFilesAtomically.
  std::vector<std::size_t> groups;
  // How many temporary files of killed runs RemoveLeftovers finds in each
  // folder (and then no more), and the folders it was asked about.
  std::map<std::string, std::size_t> leftovers;
  std::vector<std::string> cleaned;

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool CanRun(const std::string& path) override;
  bool CanWriteIn(const std::string& folder) override;
  bool EntryExists(const std::string& path) override;
  bool RemoveFile(const std::string& path, std::string* error) override;
  // Removes a file whose stamp (its size and a hash of its bytes) is still
  // `removes`; records it in `removed`.
  Replaced RemoveUnchangedFile(const std::string& path,
                               const FileStamp& removes,
                               std::string* error) override;
  std::unique_ptr<ByteSource> OpenForReading(const std::string& path,
                                             std::string* error) override;
  ExistingFile ReadExistingFile(const std::string& path, std::size_t max_bytes,
                                std::string* bytes, std::string* error,
                                FileStamp* stamp = nullptr) override;
  bool WriteFileAtomically(const std::string& path, std::string_view contents,
                           std::string* error) override;
  // A file's stamp is its size and a hash of its bytes.
  Replaced ReplaceFileAtomically(const std::string& path,
                                 std::string_view contents,
                                 const FileStamp& replaces,
                                 std::string* error) override;
  GroupWritten WriteFilesAtomically(
      const std::vector<FileWrite>& files) override;
  bool FlushFolder(const std::string& folder, std::string* error) override;
  // A file's stamp: its size, a hash of its bytes, and `modified`.
  bool StampOfFile(const std::string& path, FileStamp* stamp,
                   std::string* error) override;
  bool MakeOwnFolder(const std::string& path, std::string* error) override;
  std::vector<std::pair<std::string, FileStamp>> FilesIn(
      const std::string& folder) override;
  std::size_t RemoveLeftovers(const std::string& folder) override;

  // Files whose path begins with `prefix`, in path order.
  std::vector<std::string> FilesUnder(std::string_view prefix) const;

 private:
  // The disk is used from a writer thread too; the fields above are for the
  // test to set before and read after.
  mutable std::mutex mutex_;
  std::int64_t writes_ = 0;
};

// An emulator stand-in. RunToFile writes `listing` (when set) into the fake
// disk at the output path and returns `outcome`; Start hands out `listing`
// as the child's output and reports `outcome` from Wait.
class FakeProcessRunner : public ProcessRunner {
 public:
  explicit FakeProcessRunner(FakeDisk& disk) : disk_(disk) {}

  struct Call {
    std::string program;
    std::vector<std::string> args;
    std::string output_path;  // empty for Start
    bool streamed = false;    // true for Start
  };

  std::optional<std::string> listing;
  ProcessOutcome outcome;
  // For a call whose first argument is the key ("-listinfo", "-listxml"):
  // its listing and outcome, instead of `listing` and `outcome`.
  std::map<std::string, std::string> listing_for;
  std::map<std::string, ProcessOutcome> outcome_for;
  std::vector<Call> calls;
  // What StartCapture collects, and the captures asked for.
  CapturedOutput option_list;
  // For a capture whose first argument is the key ("-version"): what it
  // collects, instead of `option_list`.
  std::map<std::string, CapturedOutput> capture_for;
  std::vector<Call> captures;

  int stops = 0;  // calls of Stop

  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path,
                           std::unique_ptr<ByteSource>* output) override;
  std::unique_ptr<RunningProcess> Start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        ProcessOutcome* outcome) override;
  void Stop(bool) override { ++stops; }
  std::unique_ptr<PendingOutput> StartCapture(
      const std::string& program, const std::vector<std::string>& args,
      std::size_t max_bytes, int max_ms) override;

 private:
  std::optional<std::string> ListingOf(
      const std::vector<std::string>& args) const;
  ProcessOutcome OutcomeOf(const std::vector<std::string>& args) const;

  FakeDisk& disk_;
};

ProcessOutcome ExitedWith(int code);
ProcessOutcome CouldNotStart(std::string why);

// Records everything a run or a listing reader asks of its host.
class RecordingHost : public RunHost {
 public:
  std::vector<std::string> statuses;
  int pumps = 0;
  std::vector<int> sleeps;
  std::vector<std::string> notices;
  std::vector<GameReport> reports;
  std::vector<std::string> passed_over;
  // One entry per fallback to the XML listing: what the emulator said, and
  // how it ended, joined by " | ".
  std::vector<std::string> xml_fallbacks;
  // The notes on the saved listing, in order.
  std::vector<std::string> listing_notes;
  // One entry per call, in order: "status:<text>", "pump", "sleep:<ms>",
  // "stop?", "notice:<name>".
  std::vector<std::string> events;

  // The stop flag. It also becomes set once `stop_after_statuses` statuses
  // have been shown, or once the status `stop_on_status` has been shown.
  bool stop = false;
  // A stop on its way: seen only once the run settles the stop.
  bool stop_on_the_way = false;
  int stop_after_statuses = -1;
  std::optional<std::string> stop_on_status;

  void SetStatus(const std::string& text) override;
  void Pump() override;
  void Sleep(int milliseconds) override;
  bool StopRequested() override;
  bool SettleStop() override;
  void Notice256x264(const std::string& game_name) override;
  void GameDone(const GameReport& report) override;
  void GamePassedOver(const std::string& name, bool class_name) override;
  void ListingNote(const std::string& note) override {
    listing_notes.push_back(note);
  }
  void ReadingXmlInstead(const std::string& emulator_said,
                         const std::string& ended) override;

  int SleepsOf(int milliseconds) const;
};

// A fresh folder on the real disk, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(std::string_view name) const;
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// Whole-file helpers for the real disk.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace qv::test
