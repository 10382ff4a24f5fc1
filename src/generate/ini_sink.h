#pragma once
// Where the run hands the game INI files it has made: written at once, by a
// writer thread of their own so that reading the listing never waits on the
// disk, or (a dry run) only worked out. Every sink decides, plans, writes
// and counts a file by the same rule (game_file.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generate/game_file.h"
#include "generate/game_keys.h"
#include "generate/ini_format.h"
#include "generate/ini_tally.h"

namespace qv {

class Disk;

// One game INI file.
struct IniJob {
  std::string path;
  std::string game_name;
  std::string contents;  // the tool's lines (FormatGameIni)
  GameKeys keys;         // the keys those lines set (KeysWritten)
  IniOptions options;    // overwrite, and how
};

class IniSink {
 public:
  virtual ~IniSink() = default;
  // Takes the next file. Without overwrite, a name that is taken, on disk or
  // by a file handed over before and not yet in place, is left alone
  // (LeftAloneWithoutOverwrite): `decided` is then kLeftAlone. A sink that
  // writes nothing (the dry run) works the file out at once, and `decided`
  // says what it would come to; else `decided` stays empty and the file is
  // brought up to date by UpdateGameIni in its turn. Once a write has
  // failed, every call returns false with that first error ("path: cause")
  // and the job is dropped: no file is written after a failure.
  bool Put(IniJob job, std::optional<GameFileResult>* decided,
           std::string* error);
  bool Put(IniJob job, std::string* error) {
    std::optional<GameFileResult> decided;
    return Put(std::move(job), &decided, error);
  }
  // Waits until every file handed over so far is written. False, with the
  // first error, when a write failed.
  virtual bool Settle(std::string* error) = 0;
  // Writes what is still waiting and ends the sink; false, with the first
  // error, when a write failed. Nothing may be put afterwards.
  virtual bool Finish(std::string* error) = 0;
  // True while a file handed over for `path` is not yet in place (nor
  // given up after a failure): the name is taken by then, as far as the
  // games after it go.
  virtual bool Holds(const std::string& path) const = 0;
  // Files written so far.
  std::int64_t Written() const { return Tally().written; }
  // What the files so far came to.
  virtual IniTally Tally() const = 0;

 protected:
  explicit IniSink(Disk& disk) : disk_(disk) {}
  // Takes a job as Put does, once its name is known to be free, or, with
  // `left_alone`, to be counted in its turn. A sink that writes nothing
  // sets `decided`.
  virtual bool Take(IniJob job, bool left_alone,
                    std::optional<GameFileResult>* decided,
                    std::string* error) = 0;

  Disk& disk_;
};

// Writes each file inside Put, on the caller's thread.
std::unique_ptr<IniSink> MakeImmediateSink(Disk& disk);

// Writes nothing: works out each file inside Put, as the run would find it
// on disk, and counts it so (a file to be written counts as written).
std::unique_ptr<IniSink> MakeDryRunSink(Disk& disk);

// Writes on a thread of its own, fed through a queue of at most `capacity`
// jobs (kWriterQueue unless a test asks for another); Put waits while the queue
// is full. The files are written in groups (Disk::WriteFilesAtomically) of up
// to a few hundred, or of what came within half a second. The disk's writes are
// made on that thread only. `on_failure`, when given, is called on that thread
// as soon as a write fails: the caller may be waiting on its own input then,
// and it wakes the caller up (by ending whatever feeds it). Game INI files
// waiting for the writer thread: enough to ride out a slow file, few enough
// that memory does not grow with the listing.
inline constexpr std::size_t kWriterQueue = 32;
std::unique_ptr<IniSink> MakeWriterThreadSink(
    Disk& disk, std::size_t capacity = kWriterQueue,
    std::function<void()> on_failure = {});

}  // namespace qv
