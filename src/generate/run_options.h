#pragma once
// What a run is asked to do (RunOptions) and what it tells the window or the
// command line that runs it as it goes (RunHost): shared by the run and the
// listing it reads.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "generate/game.h"
#include "generate/game_file.h"
#include "generate/ini_format.h"
#include "generate/stretch.h"
#include "platform/paths.h"

namespace qv {

// What a run takes from the system around it. The hosts hand it the
// system's own (SystemSurroundings); tests their own.
struct Surroundings {
  // Where an emulator named without a folder is looked up. By default it
  // is a file in the current folder.
  ProgramSearch program_search{{"."}, {}};
  // The environment, for the emulator's folders written with variables;
  // none: no variable is set.
  VariableLookup variable;
  // The user's home folder; "" for none: no missing ini folder is made.
  std::string home;
};
Surroundings SystemSurroundings();

enum class ListingFormat { kAuto, kListInfo, kListXml };

struct RunOptions {
  // The emulator executable, exactly as typed. May be empty when
  // `listing_path` is given.
  std::string executable_path;
  // Read this listing instead of starting the emulator.
  std::string listing_path;
  // Where the game INI files go; "" means where the emulator reads them
  // (the first folder of its inipath that the user can write, made when it
  // is the user's own and missing), else the `ini` folder beside it.
  std::string ini_folder;
  Surroundings surroundings;
  ListingFormat format = ListingFormat::kAuto;
  // The keys to write; nothing means: ask the emulator for its option list
  // (classic when there is no emulator or it cannot answer).
  std::optional<KeySet> keys;
  bool dry_run = false;  // match and report, write no INI file
  // Where the emulator's listings are saved for later runs against the same
  // build; "" saves and uses none.
  std::string listing_cache;
  // Ask the emulator for its listing even when a saved one would do (and
  // save it anew).
  bool fresh_listing = false;
  // Write the game INI files on a thread of their own, so that reading the
  // listing never waits on the disk (the command line). The window writes
  // each file at once, between its pumps.
  bool writer_thread = false;
  bool monitor_vertical = false;
  StretchOptions stretch;
  // With `ini.remove`, the tool's lines are taken out of each game's file
  // again instead: no mode is chosen and no key set decided, and a missing
  // ini folder is never made.
  IniOptions ini;
};

// What happened to one game, for hosts that report per game.
struct GameReport {
  Game game;
  std::int32_t width = 0;  // the resolution written
  std::int32_t height = 0;
  bool stretch = false;
  // No catalogue mode fits the game: it was given the fallback 1024 x 768
  // (and then kept it, or was stretched).
  bool no_mode_fits = false;
  KeySet keys = KeySet::kClassic;  // the set the file is written with
  // kLeftAlone when skipped; kUpToDate, kTooLarge or kReadOnly for an
  // existing file left as it is (also in a dry run, as the file on disk
  // would come out); with IniOptions::remove, what the dry run would do.
  WriteOutcome outcome = WriteOutcome::kWritten;
  // In a dry run with overwrite: the file keeps lines of the owner's.
  bool owners_lines = false;
  // How far the listing has been read, and its size when known (else -1).
  std::int64_t listing_position = 0;
  std::int64_t listing_size = -1;
};

class RunHost : public ReadHost {
 public:
  // The chosen mode was 256 by 264: show the game's name and wait.
  virtual void Notice256x264(const std::string& game_name) = 0;
  virtual void GameDone(const GameReport&) {}
  // A game whose name cannot be a file name (`class_name`: one the emulator
  // reads for a whole class of games) was passed over.
  virtual void GamePassedOver(const std::string& /*name*/,
                              bool /*class_name*/) {}
  // The folder the files go to is known.
  virtual void IniFolderKnown(const std::string& /*folder*/) {}
  // As StopRequested, once a stop already on its way to the program has
  // arrived. Asked where the emulator has ended badly: a Ctrl-C reaches it
  // too, and it may die of it before the program has taken its own.
  virtual bool SettleStop() { return StopRequested(); }
  // The emulator gave no text listing; its XML listing is read instead.
  // `emulator_said`: its last message ("" when it gave none); `ended`: how
  // it ended ("exit status 6").
  virtual void ReadingXmlInstead(const std::string& /*emulator_said*/,
                                 const std::string& /*ended*/) {}
  // Why the saved listing was not used, or not saved, where the user may
  // wonder ("the emulator ... has changed since its listing was saved; ...").
  virtual void ListingNote(const std::string& /*note*/) {}
  // Runs `work`, a wait on the disk that can take seconds (the flush before
  // completion), and returns once it is done. A window runs it on a thread
  // of its own and handles its messages meanwhile.
  virtual void AwaitDisk(const std::function<void()>& work) { work(); }
};

}  // namespace qv
