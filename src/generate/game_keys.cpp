/*
 * Answers which INI keys a game's file gets and which lines of such a file set them. Two constant
 * tables, one per key set, tie each key to its name, its other names, the condition for writing it
 * and the kind of value it takes, and the lookups walk those rows. One group of functions picks
 * the key set from an emulator's option list or build text. Another lists the keys to write and
 * recognises them again in existing lines. Nothing is kept between calls; the text readers return
 * views into the caller's text, which must outlive them.
 */
#include "generate/game_keys.h"

#include <iterator>

#include "platform/video_method.h"

namespace qv {
namespace {

// The emulator's names for a screen's own resolution, which win over the
// plain one, and its short name.
constexpr std::string_view kResolutionNames =
    "r resolution0 resolution1 resolution2 resolution3 r0 r1 r2 r3";

// The first row must stay a key that only this set has, because KeySetForOptionList knows a set by
// its first row's name. "resolution" stands in both tables and could not tell them apart.
constexpr GameKeyRow kClassicRows[] = {
    {GameKey::kHwStretch,
     "hwstretch",
     "hws",
     KeyWhen::kAlways,
     KeyValue::kStretchFlag,
     {}},
    {GameKey::kEffect, "effect", "", KeyWhen::kStretched, KeyValue::kFixed,
     "sharp"},
    {GameKey::kDirect3d, "direct3d", "d3d", KeyWhen::kStretchedWithDirect3d,
     KeyValue::kFixed, "1"},
    {GameKey::kD3dFilter, "d3dfilter", "flt", KeyWhen::kStretchedWithDirect3d,
     KeyValue::kFixed, "none"},
    {GameKey::kD3dEffect, "d3deffect", "", KeyWhen::kStretchedWithDirect3d,
     KeyValue::kFixed, "sharp"},
    {GameKey::kResolution,
     "resolution",
     kResolutionNames,
     KeyWhen::kAlways,
     KeyValue::kSize,
     {}},
};

constexpr GameKeyRow kCurrentRows[] = {
    // A switch is also read by each of its names with "no" before it, which
    // sets it as the name without would (`noswitchres 0` turns it off).
    {GameKey::kSwitchRes, "switchres", "noswitchres", KeyWhen::kAlways,
     KeyValue::kFixed, "1"},
    {GameKey::kUnevenStretch,
     "unevenstretch",
     "ues nounevenstretch noues",
     KeyWhen::kAlways,
     KeyValue::kStretchFlag,
     {}},
    {GameKey::kFilter, "filter", "glfilter flt nofilter noglfilter noflt",
     KeyWhen::kStretched, KeyValue::kFixed, "0"},
    {GameKey::kVideo,
     "video",
     "",
     KeyWhen::kStretchedWithDirect3d,
     KeyValue::kVideoMethod,
     {}},
    {GameKey::kResolution,
     "resolution",
     kResolutionNames,
     KeyWhen::kAlways,
     KeyValue::kSize,
     {}},
};

// ToolRowOf returns the first match, so a "resolution" line yields the classic row. Both
// resolution rows carry the same key, so testing the key works for either set.
constexpr std::span<const GameKeyRow> kBothSets[] = {kClassicRows,
                                                     kCurrentRows};

// Line ends are not blanks here, so a '\r' left in a piece would count as part of a name in
// KeyOfLine.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// True when `name` is one of the space-separated `names`.
bool NamedIn(std::string_view names, std::string_view name) {
  // Whole words are compared, so "r" does not match "r0". For the last word `end` is npos and
  // substr takes all that remains.
  while (!names.empty()) {
    const std::size_t end = names.find(' ');
    if (names.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    names.remove_prefix(end + 1);
  }
  return false;
}

bool IsDigits(std::string_view text) {
  // An empty text is refused so that IsSize turns down "x224" and "384x".
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsSize(std::string_view text) {
  // The split is at the first 'x', so "384x224" passes while "384x224x60" fails: its second part,
  // "224x60", is not all digits.
  const std::size_t x = text.find('x');
  return x != std::string_view::npos && IsDigits(text.substr(0, x)) &&
         IsDigits(text.substr(x + 1));
}

// True when `value` is one the tool writes for `row`, on either system.
bool IsWrittenValue(const GameKeyRow& row, std::string_view value) {
  switch (row.value) {
    case KeyValue::kFixed:
      return value == row.fixed;
    case KeyValue::kStretchFlag:
      return value == "0" || value == "1";
    case KeyValue::kVideoMethod:
      return value == kDirect3dVideo || value == kOpenGlVideo;
    case KeyValue::kSize:
      return IsSize(value);
  }
  return false;
}

// The row of `line` as the tool writes it, or null.
const GameKeyRow* ToolRowOf(std::string_view line) {
  // One leading dash is dropped whichever set the name belongs to, so "-hwstretch 0" matches like
  // "hwstretch 0".
  if (!line.empty() && line[0] == '-') line.remove_prefix(1);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return nullptr;
  const std::string_view name = line.substr(0, space);
  // Everything after the first space is the value, so a second space, a trailing blank or a '\r'
  // makes the match fail and the line is not taken for the tool's.
  const std::string_view value = line.substr(space + 1);
  for (const std::span<const GameKeyRow> rows : kBothSets) {
    for (const GameKeyRow& row : rows) {
      if (row.name == name && IsWrittenValue(row, value)) return &row;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const GameKeyRow> GameKeyRows(KeySet keys) {
  if (keys == KeySet::kCurrent) return kCurrentRows;
  return kClassicRows;
}

std::string_view StretchKey(KeySet keys) {
  for (const GameKeyRow& row : GameKeyRows(keys)) {
    if (row.value == KeyValue::kStretchFlag) return row.name;
  }
  return {};
}

GameKeys KeysWritten(KeySet keys, bool stretch, bool d3d) {
  GameKeys written;
  for (const GameKeyRow& row : GameKeyRows(keys)) {
    // Direct3D counts only together with stretching. In the classic set, no stretch leaves
    // hwstretch and resolution, stretch alone adds effect, and both flags together give all six
    // keys.
    if ((row.when == KeyWhen::kStretched && !stretch) ||
        (row.when == KeyWhen::kStretchedWithDirect3d && !(stretch && d3d))) {
      continue;
    }
    written.Add(row.key);
  }
  return written;
}

bool ReadAsOneOf(std::string_view name, GameKeys among) {
  if (name.empty()) return false;
  for (const std::span<const GameKeyRow> rows : kBothSets) {
    for (const GameKeyRow& row : rows) {
      // Both tables are searched because `among` does not say which set it came from; the key
      // check keeps out rows that were not asked for.
      if (among.Has(row.key) &&
          (row.name == name || NamedIn(row.other_names, name))) {
        return true;
      }
    }
  }
  return false;
}

bool IsToolKeyLine(std::string_view line) { return ToolRowOf(line) != nullptr; }

bool IsToolResolutionLine(std::string_view line) {
  const GameKeyRow* row = ToolRowOf(line);
  return row != nullptr && row->key == GameKey::kResolution;
}

std::string_view KeyOfLine(std::string_view piece, bool followed, KeySet keys) {
  // The emulator reads the piece as a C string: up to a NUL byte, after
  // which nothing follows the name.
  if (const std::size_t nul = piece.find('\0'); nul != std::string_view::npos) {
    piece = piece.substr(0, nul);
    followed = false;
  }
  std::size_t at = 0;
  while (at < piece.size() && IsBlank(piece[at])) ++at;
  // Only the classic set drops a dash: "-hws 1" gives "hws" there, but "-hws" with the current
  // set.
  if (keys == KeySet::kClassic && at < piece.size() && piece[at] == '-') ++at;
  const std::size_t start = at;
  while (at < piece.size() && !IsBlank(piece[at])) ++at;
  if (at == start || piece[start] == '#') return {};
  // A name that nothing follows is refused as an invalid line.
  if (at == piece.size() && !followed) return {};
  return piece.substr(start, at - start);
}

bool NextOptionLine(std::string_view& list, OptionLine* line) {
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view text = list.substr(0, end);
    // The caller's view moves past the line before it is examined, so skipped blank lines are
    // consumed too and a last line without '\n' ends the loop.
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) continue;
    text.remove_prefix(start);
    const std::size_t name_end = text.find_first_of(" \t\r");
    line->name = text.substr(0, name_end);
    // The rest keeps its leading blank and any '\r': "  video  x\r" gives "video" and "  x\r".
    line->rest = name_end == std::string_view::npos ? std::string_view()
                                                    : text.substr(name_end);
    return true;
  }
  return false;
}

std::optional<KeySet> KeySetForOptionList(std::string_view list) {
  constexpr KeySet kInOrder[] = {KeySet::kClassic, KeySet::kCurrent};
  // Which sets' first keys the list names.
  bool knows[std::size(kInOrder)] = {};
  for (OptionLine line; NextOptionLine(list, &line);) {
    for (std::size_t i = 0; i < std::size(kInOrder); ++i) {
      if (line.name == GameKeyRows(kInOrder[i]).front().name) knows[i] = true;
    }
  }
  // The whole list is read before choosing, so when it names both first keys the classic set wins,
  // whatever their order in the list.
  for (std::size_t i = 0; i < std::size(kInOrder); ++i) {
    if (knows[i]) return kInOrder[i];
  }
  return std::nullopt;
}

std::optional<KeySet> KeySetForBuild(std::string_view build) {
  // "0.251 (unknown)", "0.106u4 (May 10 2006)": major and minor version.
  const auto number = [&build](int* value) {
    // Each call eats its digits from the front of `build`, so the major number, the dot and the
    // minor number must be taken in that order.
    std::size_t digits = 0;
    *value = 0;
    // Six digits at most keep the value within 999999, so the int cannot overflow.
    while (digits < build.size() && digits < 6 && build[digits] >= '0' &&
           build[digits] <= '9') {
      *value = *value * 10 + (build[digits] - '0');
      ++digits;
    }
    build.remove_prefix(digits);
    return digits > 0;
  };
  int major = 0;
  int minor = 0;
  if (!number(&major) || build.empty() || build[0] != '.') return std::nullopt;
  build.remove_prefix(1);
  if (!number(&minor)) return std::nullopt;
  if (major > 0 || minor >= kFirstBuildWithoutClassicKeys) {
    return KeySet::kCurrent;
  }
  // An older build gives no answer rather than the classic set, so an empty result must not be
  // read as kClassic.
  return std::nullopt;
}

}  // namespace qv
