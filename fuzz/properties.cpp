#include "properties.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "generate/game.h"
#include "generate/ini_format.h"
#include "generate/listing_parser.h"
#include "generate/mode_match.h"
#include "generate/saved_listing.h"
#include "generate/stretch.h"
#include "generate/xml_listing.h"
#include "platform/byte_source.h"
#include "platform/line_reader.h"
#include "text/ascii.h"
#include "text/fields.h"
#include "text/number.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_PROPERTIES_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_PROPERTIES_ASAN 1
#endif
#if defined(QV_PROPERTIES_ASAN)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// The sanitizer's run time has it whether or not its header is installed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv::fuzz {

// ---------------------------------------------------------------------------
// Helpers

// Bytes of heap in use by the whole process; nullopt where this build cannot
// tell.
std::optional<std::size_t> HeapInUse() {
#if defined(QV_PROPERTIES_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return std::nullopt;
#endif
}

// Hands out `text` at most `piece` bytes at a time, `repeat` times over,
// without holding more than the one copy.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string_view text, std::size_t piece, std::size_t repeat = 1)
      : text_(text), piece_(piece == 0 ? 1 : piece), left_(repeat) {}
  std::ptrdiff_t Read(char* buffer, std::size_t size, std::string*) override {
    if (text_.empty()) return 0;
    if (at_ == text_.size()) {
      if (left_ <= 1) return 0;
      --left_;
      at_ = 0;
    }
    const std::size_t n = std::min({size, piece_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view text_;
  std::size_t piece_;
  std::size_t at_ = 0;
  std::size_t left_;
};

std::unique_ptr<ByteSource> Pieces(std::string_view text, std::size_t piece,
                                   std::size_t repeat = 1) {
  return std::make_unique<PieceSource>(text, piece, repeat);
}

// The lines of `text` as the line reader is meant to cut them: at each line
// feed, a carriage return right before it dropped; a last line without a line
// feed counts when it is not empty.
std::vector<std::string_view> CutLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text.substr(0, 60)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  if (text.size() > 60) out += "...";
  return out + "\"";
}

// A host that pumps and sleeps for nothing, counts what it is asked, and
// sets the stop flag once `stop_after_pumps` pumps have been made.
class CountingHost : public ReadHost {
 public:
  std::int64_t pumps = 0;
  std::int64_t pumps_after_stop = 0;
  std::int64_t stop_after_pumps = -1;
  bool stop = false;
  // Called at every pump; used to watch the heap while a reader reads.
  std::size_t peak_heap = 0;
  bool watch_heap = false;

  void SetStatus(const std::string&) override {}
  void Pump() override {
    if (stop) ++pumps_after_stop;
    ++pumps;
    if (stop_after_pumps >= 0 && pumps >= stop_after_pumps) stop = true;
    if (watch_heap) Sample();
  }
  void Sleep(int) override {}
  bool StopRequested() override { return stop; }

  void Sample() {
    if (const auto heap = HeapInUse()) peak_heap = std::max(peak_heap, *heap);
  }
};

// ---------------------------------------------------------------------------
// SplitFields

// For any text and separator: at least one field, and the fields stand in the
// text in order, one after the other: each field is followed either by the
// separator, or (a field that opens with a double quote and runs to the last
// double quote of the text left) by exactly one other character. Without a
// double quote in the text, joining the fields with the separator gives the
// text back.
std::string CheckSplitFields(std::string_view text,
                             std::string_view separator) {
  const std::vector<std::string> fields = SplitFields(text, separator);
  const std::string what =
      "SplitFields(" + Quote(text) + ", " + Quote(separator) + "): ";
  if (fields.empty()) return what + "no field at all";
  if (LastField(text, separator) != fields.back()) {
    return what + "LastField differs from the split's last field";
  }
  const std::vector<std::string_view> first = FirstFields(text, separator, 3);
  if (first.size() != std::min<std::size_t>(3, fields.size()) ||
      !std::equal(first.begin(), first.end(), fields.begin())) {
    return what + "FirstFields differs from the split's first fields";
  }
  if (separator.empty() && (fields.size() != 1 || fields[0] != text)) {
    return what + "an empty separator must give the text as the only field";
  }
  if (!Contains(text, "\"")) {
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) joined += separator;
      joined += fields[i];
    }
    if (joined != text) return what + "the fields do not rebuild the text";
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (text.substr(std::min(at, text.size()), f.size()) != f) {
      return what + "field " + std::to_string(i + 1) + " " + Quote(f) +
             " does not stand where the one before it ended";
    }
    at += f.size();
    const bool last = i + 1 == fields.size();
    if (last) {
      if (at < text.size()) return what + "the last field stops short";
      break;
    }
    const bool quoted = f.size() >= 1 && f.front() == '"' && f.back() == '"' &&
                        !Contains(text.substr(at), "\"");
    if (text.substr(at, separator.size()) == separator && !quoted) {
      at += separator.size();
    } else if (quoted) {
      at += 1;  // the one character taken for the separator
    } else {
      return what + "field " + std::to_string(i + 1) + " " + Quote(f) +
             " is followed by neither the separator nor a quoted field's end";
    }
  }
  return {};
}

// A fuzz input for the splitter: the low two bits of the first byte give the
// separator's length (0 to 3), the next bytes are the separator and the rest
// is the text. A seed "1 a b" splits "a b" at " ".
std::string CheckSplitFieldsInput(std::string_view data) {
  if (data.empty()) return CheckSplitFields("", " ");
  const std::size_t length = std::min<std::size_t>(
      static_cast<unsigned char>(data[0]) & 3, data.size() - 1);
  return CheckSplitFields(data.substr(1 + length), data.substr(1, length));
}

// ---------------------------------------------------------------------------
// Catalogue

struct LoadedCatalogue {
  std::string error;
  Catalogue catalogue;
};

LoadedCatalogue LoadFrom(std::unique_ptr<ByteSource> source) {
  LoadedCatalogue loaded;
  LineReader reader(std::move(source));
  if (LoadCatalogue(reader, loaded.catalogue, &loaded.error) !=
      loaded.error.empty()) {
    loaded.error = "the loader's result and its error text disagree";
  }
  return loaded;
}

bool SameCatalogue(const LoadedCatalogue& a, const LoadedCatalogue& b) {
  if (a.error != b.error ||
      a.catalogue.entries.size() != b.catalogue.entries.size())
    return false;
  for (std::size_t i = 0; i < a.catalogue.entries.size(); ++i) {
    const CatalogueEntry& x = a.catalogue.entries[i];
    const CatalogueEntry& y = b.catalogue.entries[i];
    if (x.width != y.width || x.height != y.height ||
        x.orientation != y.orientation)
      return false;
  }
  return a.catalogue.non_interlace == b.catalogue.non_interlace &&
         a.catalogue.interlace == b.catalogue.interlace &&
         a.catalogue.non_interlace_default ==
             b.catalogue.non_interlace_default &&
         a.catalogue.interlace_default == b.catalogue.interlace_default;
}

// For any catalogue file: the load ends with success or with the list error;
// every entry lands in exactly one stretch list, in file order; no entry
// holds a line break, nor a space outside a quoted field, and none comes
// from a skipped line; the
// default selections follow the list sizes, and are not made after an error;
// the result does not depend on how the bytes arrive nor on CR LF against LF
// line ends. The matcher then picks a catalogue entry or the fallback mode
// for games of any size, and the stretch policy either chooses or names the
// list error.
std::string CheckCatalogue(std::string_view data) {
  const LoadedCatalogue whole = LoadFrom(Pieces(data, data.size() + 1));
  const Catalogue& c = whole.catalogue;
  const std::string what = "catalogue " + Quote(data) + ": ";
  if (!whole.error.empty() && whole.error != "List index out of bounds (1)") {
    return what + "unexpected error " + Quote(whole.error);
  }
  if (c.interlace.empty() || c.interlace.front() != kAutoEntry) {
    return what + "the interlace list does not begin with Auto";
  }
  if (c.entries.size() + 1 != c.non_interlace.size() + c.interlace.size()) {
    return what + "an entry is missing from the lists or in both";
  }
  if (c.entries.size() > CutLines(data).size()) {
    return what + "more entries than lines";
  }
  std::size_t low = 0;
  std::size_t tall = 1;
  for (const CatalogueEntry& e : c.entries) {
    if (e.width.empty() || LowerAscii(e.width) == "h") {
      return what + "an entry from a line that is skipped";
    }
    for (const std::string* field : {&e.width, &e.height, &e.orientation}) {
      // Only a quoted field may hold the separator.
      const bool quoted =
          field->size() >= 2 && field->front() == '"' && field->back() == '"';
      if ((Contains(*field, " ") && !quoted) || Contains(*field, "\n")) {
        return what + "a field holds a space or a line feed";
      }
    }
    if (LowerAscii(e.orientation) != e.orientation) {
      return what + "an orientation tag is not lower-cased";
    }
    const std::string item = e.width + "x" + e.height;
    const bool is_low = TextToInt(e.height) <= kMaxNonInterlaceHeight;
    const std::vector<std::string>& list =
        is_low ? c.non_interlace : c.interlace;
    std::size_t& next = is_low ? low : tall;
    if (next >= list.size() || list[next] != item) {
      return what + "entry " + Quote(item) + " is not next in its list";
    }
    ++next;
  }
  if (whole.error.empty()) {
    const int expected_low = c.non_interlace.size() > 22 ? 22
                             : c.non_interlace.empty()   ? -1
                                                         : 0;
    if (c.non_interlace_default != expected_low || c.interlace_default != 0) {
      return what + "wrong default selections";
    }
  } else if (c.non_interlace_default != -1 || c.interlace_default != -1) {
    return what + "a default selection after an error";
  }

  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
    if (!SameCatalogue(whole, LoadFrom(Pieces(data, piece)))) {
      return what + "differs when read " + std::to_string(piece) +
             " byte(s) at a time";
    }
  }
  if (!Contains(data, "\r")) {
    std::string crlf;
    for (const char ch : data) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    if (!SameCatalogue(whole, LoadFrom(Pieces(crlf, 1 << 16)))) {
      return what + "differs with CR LF line ends";
    }
  }

  // Games of every kind against whatever was loaded.
  struct Size {
    std::int32_t w, h;
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const Size sizes[] = {{0, 0},       {256, 224},  {224, 288},   {320, 240},
                        {640, 480},   {1234, 999}, {kMax, kMax}, {kMin, kMin},
                        {kMax, kMin}, {-1, 300}};
  StretchOptions stretch;
  if (c.non_interlace_default >= 0) {
    stretch.non_interlace_entry = c.non_interlace[c.non_interlace_default];
  }
  stretch.interlace_entry = c.interlace.back();
  for (const Size s : sizes) {
    for (int flags = 0; flags < 8; ++flags) {
      const bool vertical = flags & 1, monitor = flags & 2, cap = flags & 4;
      const ModeMatch m = MatchMode(s.w, s.h, vertical, monitor, cap, c);
      bool known = m.chosen_width == 1024 && m.chosen_height == 768;
      for (const CatalogueEntry& e : c.entries) {
        known = known || (TextToInt(e.width) == m.chosen_width &&
                          TextToInt(e.height) == m.chosen_height);
      }
      if (!known) return what + "the matcher chose a mode not in the catalogue";
      stretch.interlace = flags & 1;
      stretch.non_interlace = flags & 2;
      stretch.cap_256 = flags & 4;
      std::string error;
      StretchChoice choice;
      if (!ChooseStretch(m, stretch, &choice, &error) &&
          error != "List index out of bounds (1)") {
        return what + "the stretch policy failed with " + Quote(error);
      }
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// Text listing

// A game that the listing parser delivers must come from one block: in the
// lines it read for the game, some line holding "game (" is followed by a
// name line whose last field is the game's name, and from there to the video
// line (the last line read, holding "video (" and " x ") no line closes the
// block and no line is an earlier video line.
bool FromOneBlock(std::string_view span, const Game& game) {
  const std::vector<std::string_view> lines = CutLines(span);
  if (lines.size() < 3) return false;
  const std::string video = LowerAscii(lines.back());
  if (!Contains(video, "video (") || !Contains(video, " x ")) return false;
  // Walk back from the video line while the lines can belong to its block.
  for (std::size_t k = lines.size() - 2; k >= 1; --k) {
    const std::string_view line = lines[k];
    const bool closing = TrimControl(line) == ")";
    if (closing) return false;
    if (Contains(LowerAscii(lines[k - 1]), "game (") &&
        LowerAscii(SplitFields(line, " ").back()) == game.name) {
      return true;
    }
    if (Contains(LowerAscii(line), "video (")) return false;
  }
  return false;
}

std::size_t LongestLine(std::string_view data, std::size_t repeat) {
  const std::size_t first_lf = data.find('\n');
  if (first_lf == std::string_view::npos) return data.size() * repeat;
  std::size_t longest = 0;
  for (std::string_view line : CutLines(data)) {
    longest = std::max(longest, line.size());
  }
  // The last line of one copy runs into the first line of the next.
  const std::size_t last_lf = data.rfind('\n');
  return std::max(longest, data.size() - last_lf - 1 + first_lf);
}

struct ListingRun {
  std::vector<Game> games;
  NextResult last = NextResult::kEnd;
  std::string broken;  // the first property broken, "" when none
};

// Reads a whole listing with the parser, checking as it goes that every call
// reads (a call that does not end the listing consumes bytes, and pumps at
// most once per line it consumed), that every game comes from one block, and
// that a name that passes the file-name test stays inside the ini folder.
ListingRun ReadListing(std::string_view data, std::size_t piece,
                       CountingHost& host, bool check_blocks) {
  ListingRun run;
  LineReader reader(Pieces(data, piece));
  const std::size_t max_calls =
      static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 2;
  for (std::size_t call = 0;; ++call) {
    if (call > max_calls) {
      run.broken = "more calls than lines without reaching the end";
      return run;
    }
    const std::int64_t before = reader.Position();
    const std::int64_t pumps_before = host.pumps;
    Game game;
    const NextResult result = NextGame(reader, host, game);
    const std::int64_t after = reader.Position();
    const std::string_view span =
        data.substr(static_cast<std::size_t>(before),
                    static_cast<std::size_t>(after - before));
    const auto lines = static_cast<std::int64_t>(
        std::count(span.begin(), span.end(), '\n') + 1);
    if (host.pumps - pumps_before > lines) {
      run.broken = "pumped more often than it read lines";
      return run;
    }
    run.last = result;
    if (result == NextResult::kEnd) {
      if (!reader.AtEnd()) run.broken = "reported the end before the end";
      return run;
    }
    if (after <= before) {
      run.broken = "a call returned without reading";
      return run;
    }
    if (result == NextResult::kStopped) return run;
    if (check_blocks && !FromOneBlock(span, game)) {
      run.broken = "game " + Quote(game.name) +
                   " was not read from one block: " + Quote(span);
      return run;
    }
    if (IsSafeGameName(game.name)) {
      const std::filesystem::path file =
          (std::filesystem::path("ini") / (game.name + ".ini"))
              .lexically_normal();
      if (file.parent_path() != "ini" ||
          file.filename() != game.name + ".ini") {
        run.broken =
            "name " + Quote(game.name) + " leads out of the ini folder";
        return run;
      }
    }
    run.games.push_back(std::move(game));
  }
}

bool SameGames(const std::vector<Game>& a, const std::vector<Game>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].width != b[i].width ||
        a[i].height != b[i].height || a[i].vertical != b[i].vertical)
      return false;
  }
  return true;
}

// For any text listing: every game comes from one block, every call reads,
// the end is reported only at the end, the games do not depend on how the
// bytes arrive, the stop flag is obeyed at the next check, and the heap
// while reading the listing many times over stays within a bound set by its
// longest line, not by its length.
std::string CheckListing(std::string_view data) {
  const std::string what = "listing " + Quote(data) + ": ";
  CountingHost host;
  const ListingRun whole = ReadListing(data, data.size() + 1, host, true);
  if (!whole.broken.empty()) return what + whole.broken;

  CountingHost byte_host;
  const ListingRun bytes = ReadListing(data, 1, byte_host, false);
  if (!bytes.broken.empty())
    return what + "read a byte at a time: " + bytes.broken;
  if (!SameGames(whole.games, bytes.games)) {
    return what + "other games when read a byte at a time";
  }

  // The stop flag, set at some pump inside a block: no further pump, at
  // most the game of that very line, then stopped.
  if (host.pumps > 0) {
    CountingHost stopping;
    stopping.stop_after_pumps =
        1 + static_cast<std::int64_t>(data.size() % 5) % host.pumps;
    const ListingRun stopped = ReadListing(data, 4096, stopping, false);
    if (!stopped.broken.empty()) return what + "with a stop: " + stopped.broken;
    if (stopped.last != NextResult::kStopped &&
        stopped.last != NextResult::kEnd) {
      return what + "did not stop";
    }
    if (stopping.pumps_after_stop != 0) {
      return what + "read on inside a block after the stop";
    }
  }

  // Memory: the listing read many times over in one stream.
  if (HeapInUse() && !data.empty()) {
    constexpr std::size_t kRepeat = 32;
    const std::size_t longest = LongestLine(data, kRepeat);
    CountingHost watch;
    LineReader reader(Pieces(data, 4096, kRepeat));
    watch.Sample();
    const std::size_t base = watch.peak_heap;
    watch.peak_heap = 0;
    watch.watch_heap = true;
    // While the first quarter of the copies is read. Not just the first
    // copy: a last line without a line end runs into the next copy, so the
    // lines of the second copy on can differ from those of the first.
    std::size_t early_peak = 0;
    Game game;
    for (std::size_t calls = 0; calls < kRepeat * data.size() + 2; ++calls) {
      const NextResult r = NextGame(reader, watch, game);
      watch.Sample();
      if (static_cast<std::size_t>(reader.Position()) <=
          kRepeat / 4 * data.size()) {
        early_peak = watch.peak_heap;
      }
      if (r != NextResult::kGame) break;
    }
    const std::size_t peak =
        watch.peak_heap > base ? watch.peak_heap - base : 0;
    // A line costs its bytes a few times over (the line as its buffer grows,
    // the game name taken from it), whatever it holds; the reader a fixed
    // buffer.
    const std::size_t bound = 4 * longest + (1u << 20);
    if (peak > bound) {
      return what + "heap grew by " + std::to_string(peak) +
             " bytes; the longest line is " + std::to_string(longest);
    }
    if (Contains(data, "\n") && early_peak > 0 &&
        watch.peak_heap > early_peak + 2 * longest + 2048) {
      return what + "heap grows with the length of the listing (" +
             std::to_string(early_peak) + " after a quarter, " +
             std::to_string(watch.peak_heap) + " after " +
             std::to_string(kRepeat) + ")";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// XML listing

// For any XML listing: the reader either delivers games and reaches the end,
// or raises ReadError (and nothing else); every call that delivers a game
// reads no further back than before; it ends within a number of calls set by
// the input's size; the games do not depend on how the bytes arrive; and a
// name that passes the file-name test stays inside the ini folder.
std::string CheckXmlListing(std::string_view data) {
  const std::string what = "XML listing " + Quote(data) + ": ";
  struct XmlRun {
    std::vector<Game> games;
    std::string error;
    std::string broken;
  };
  auto read = [&](std::size_t piece) {
    XmlRun run;
    auto source = Pieces(data, piece);
    CountingHost host;
    try {
      XmlListingReader reader(*source, host);
      for (std::size_t call = 0;; ++call) {
        if (call > data.size() + 2) {
          run.broken = "more games than bytes";
          return run;
        }
        const std::int64_t before = reader.Position();
        Game game;
        const NextResult r = reader.Next(game);
        if (reader.Position() < before) {
          run.broken = "the read position went back";
          return run;
        }
        if (reader.Position() > static_cast<std::int64_t>(data.size())) {
          run.broken = "read past the end";
          return run;
        }
        if (r != NextResult::kGame) break;
        if (IsSafeGameName(game.name)) {
          const std::filesystem::path file =
              (std::filesystem::path("ini") / (game.name + ".ini"))
                  .lexically_normal();
          if (file.parent_path() != "ini") {
            run.broken =
                "name " + Quote(game.name) + " leads out of the ini folder";
            return run;
          }
        }
        run.games.push_back(std::move(game));
      }
    } catch (const ReadError& e) {
      run.error = e.what();
    } catch (const std::exception& e) {
      run.broken =
          std::string("raised something other than a read error: ") + e.what();
    }
    return run;
  };
  const XmlRun whole = read(data.size() + 1);
  if (!whole.broken.empty()) return what + whole.broken;
  const XmlRun bytes = read(3);
  if (!bytes.broken.empty())
    return what + "read 3 bytes at a time: " + bytes.broken;
  if (!SameGames(whole.games, bytes.games) ||
      whole.error.empty() != bytes.error.empty()) {
    return what + "other games or outcome when read 3 bytes at a time";
  }
  return {};
}

// ---------------------------------------------------------------------------
// Saved listing

namespace {

// The saved listing read as a run reads it; "" or what broke.
struct SavedRead {
  SavedListingFault fault = SavedListingFault::kNone;
  SavedListingHead head;
  std::vector<Game> games;
  std::string broken;
};

SavedRead ReadSaved(std::string_view bytes) {
  SavedRead read;
  std::string_view records;
  std::int64_t count = -1;
  read.fault = DecodeSavedListing(bytes, &read.head, &records, &count);
  if (read.fault != SavedListingFault::kNone) return read;
  if (count < 0 || records.data() < bytes.data() ||
      records.data() + records.size() > bytes.data() + bytes.size()) {
    read.broken = "the records lie outside the file";
    return read;
  }
  CountingHost host;
  SavedGames games(records, host);
  for (;;) {
    const std::int64_t before = games.Position();
    Game game;
    const NextResult r = games.Next(game);
    if (r != NextResult::kGame) {
      if (r != NextResult::kEnd) read.broken = "stopped unasked";
      break;
    }
    if (games.Position() <= before || games.Position() > games.SizeHint()) {
      read.broken =
          "a game did not move the position forward within the "
          "records";
      return read;
    }
    if (static_cast<std::int64_t>(read.games.size()) >= count) {
      read.broken = "more games than the file says";
      return read;
    }
    read.games.push_back(std::move(game));
  }
  if (read.broken.empty() &&
      (static_cast<std::int64_t>(read.games.size()) != count ||
       games.Position() != games.SizeHint())) {
    read.broken = "other than the file's count of games, or records left";
  }
  return read;
}

bool SameHead(const SavedListingHead& a, const SavedListingHead& b) {
  return a.xml == b.xml && a.listinfo_refused == b.listinfo_refused &&
         a.keys == b.keys && a.saved_at == b.saved_at &&
         a.emulator == b.emulator && a.identity == b.identity;
}

std::string CheckSavedListingBytes(std::string_view data) {
  const SavedRead read = ReadSaved(data);
  if (!read.broken.empty()) return read.broken;
  if (read.fault != SavedListingFault::kNone) return {};
  // Written again from what was read, it is the same file, which reads back
  // to the same head and games.
  SavedGameRecords records;
  for (const Game& game : read.games) records.Add(game);
  const std::string again = EncodeSavedListing(read.head, records);
  const SavedRead back = ReadSaved(again);
  if (!back.broken.empty()) return "written again: " + back.broken;
  if (back.fault != SavedListingFault::kNone) {
    return std::string("written again, it is ") + DescribeFault(back.fault);
  }
  if (!SameHead(read.head, back.head) || !SameGames(read.games, back.games)) {
    return "written again, it reads back to another head or other games";
  }
  if (again != data) return "written again, it is another file";
  return {};
}

}  // namespace

// For any saved listing file: it is refused, or accepted whole; one accepted
// gives as many games as it says, each moving forward within its records,
// and written again from its head and games it is the same file, which reads
// back to the same games. The input is also read with its last eight bytes
// made the checksum of the rest, so that the checks go past the checksum.
std::string CheckSavedListing(std::string_view data) {
  const std::string what = "saved listing " + Quote(data) + ": ";
  if (std::string broken = CheckSavedListingBytes(data); !broken.empty()) {
    return what + broken;
  }
  if (data.size() < 8) return {};
  std::string mended(data.substr(0, data.size() - 8));
  std::uint64_t checksum = HashOfBytes(mended);
  for (int i = 0; i < 8; ++i, checksum >>= 8) {
    mended += static_cast<char>(checksum & 0xff);
  }
  if (std::string broken = CheckSavedListingBytes(mended); !broken.empty()) {
    return what + "with its checksum mended: " + broken;
  }
  return {};
}

}  // namespace qv::fuzz
