#pragma once
// The keys a game INI file of this tool sets, per key set, in the order it
// writes them, with every other name under which the emulator reads each
// of them. The emulator reads a file line by line, a later line winning over
// an earlier one; it compares names with their case, reads a switch also by
// its names with "no" before them (with the value given, as the name without
// "no" would be read), and reads a screen's own resolution (resolution0 to
// resolution3, r0 to r3) before the plain one. A line it reads as one of the
// tool's keys is the tool's to replace; any other line is the owner's.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "generate/key_set.h"

namespace qv {

enum class GameKey : std::uint8_t {
  // The classic keys.
  kHwStretch,
  kEffect,
  kDirect3d,
  kD3dFilter,
  kD3dEffect,
  // The current keys.
  kSwitchRes,
  kUnevenStretch,
  kFilter,
  kVideo,
  // Both.
  kResolution,
};

// A set of keys.
class GameKeys {
 public:
  void Add(GameKey key) { bits_ |= Bit(key); }
  bool Has(GameKey key) const { return (bits_ & Bit(key)) != 0; }
  bool Empty() const { return bits_ == 0; }
  friend bool operator==(GameKeys, GameKeys) = default;

 private:
  static std::uint32_t Bit(GameKey key) {
    return std::uint32_t{1} << static_cast<unsigned>(key);
  }
  std::uint32_t bits_ = 0;
};

// When the tool writes a key's line.
enum class KeyWhen { kAlways, kStretched, kStretchedWithDirect3d };

// What follows the key's name on its line.
enum class KeyValue {
  kFixed,        // the row's `fixed` text
  kStretchFlag,  // "1" when the game is stretched, "0" when not
  kVideoMethod,  // the system's accelerated video method
  kSize,         // the resolution, "WIDTHxHEIGHT"
};

struct GameKeyRow {
  GameKey key;
  std::string_view name;  // as the tool writes it
  // Every other name the emulator reads as this key, separated by spaces.
  std::string_view other_names;
  KeyWhen when;
  KeyValue value;
  std::string_view fixed;  // with kFixed
};

// The rows of a key set, in the order the tool writes them.
std::span<const GameKeyRow> GameKeyRows(KeySet keys);

// One line of the emulator's option list (-showconfig): the option's name,
// and what follows it on the line.
struct OptionLine {
  std::string_view name;
  std::string_view rest;
};
// Takes the next line that is not blank off the front of `list` into
// `line`; false when none is left.
bool NextOptionLine(std::string_view& list, OptionLine* line);

// The set for an emulator, from its option list as `-showconfig` prints it
// (one option a line, its name first, `#` for comments): the first set, in
// the order of KeySet, whose first key it knows (classic: `hwstretch`;
// current: `switchres`), and nothing when it knows neither.
std::optional<KeySet> KeySetForOptionList(std::string_view option_list);

// The first build of the emulator after which none, on any system, reads
// the classic keys any more (the last ones to read hwstretch were Windows
// builds of 0.17x, with their DirectDraw output).
inline constexpr int kFirstBuildWithoutClassicKeys = 200;

// The set an emulator reads, told from its build as an XML listing names it
// (`<mame build="0.251 (unknown)">`): the current keys from
// kFirstBuildWithoutClassicKeys on; nothing for an earlier build, which may
// read either (the Windows builds read the classic keys, the others the
// current ones), or a build that is not a version.
std::optional<KeySet> KeySetForBuild(std::string_view build);

// The key that carries the stretch flag: "hwstretch" or "unevenstretch".
std::string_view StretchKey(KeySet keys);

// The keys the tool writes for one game.
GameKeys KeysWritten(KeySet keys, bool stretch, bool d3d);

// True when the emulator reads the key name `name` (case as written, no
// dash) as one of the keys of `among`.
bool ReadAsOneOf(std::string_view name, GameKeys among);

// A key line as the tool writes it, in either key set, for either system,
// with or without a dash; and its resolution line alone.
bool IsToolKeyLine(std::string_view line);
bool IsToolResolutionLine(std::string_view line);

// The key name the emulator reads from `piece`, one line as it reads it
// (at most kEmulatorLineBytes of a longer one; ini_text.h), given without
// its line end: after blanks, the name up to the next blank, or up to the
// piece's end when `followed` (its line end follows it there, or, after a
// piece that fills the emulator's line, whatever the emulator finds beyond
// it). A name alone is read as its key set to nothing; only one at the end
// of the file, which nothing follows, is refused as an invalid line. Bytes
// from a NUL byte on are not read. "" for a comment, a blank piece and a
// refused line. With the classic keys a dash before the name is passed over
// (the DOS build reads `-key value`); with the current keys the dash is part
// of the name, which no key of the emulator's has, so the line is ignored.
std::string_view KeyOfLine(std::string_view piece, bool followed, KeySet keys);

}  // namespace qv
