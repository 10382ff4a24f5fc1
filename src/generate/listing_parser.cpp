#include "generate/listing_parser.h"

#include "text/ascii.h"
#include "text/fields.h"
#include "text/number.h"

namespace qv {
namespace {

constexpr int kSleepPerBlockMs = 2;

bool IsClosingLine(std::string_view line) { return TrimControl(line) == ")"; }

// The 4 characters after `marker` in `lower`, trimmed and converted. A marker
// that is missing counts as standing at position 0 (1-based), so the value
// comes from the 3rd to 6th characters of the line.
std::int32_t ValueAfter(std::string_view lower, std::string_view marker) {
  const std::size_t found = lower.find(marker);
  const std::size_t start =
      found == std::string_view::npos ? 2 : found + marker.size();
  if (start >= lower.size()) return 0;
  return TextToInt(TrimControl(lower.substr(start, 4)));
}

}  // namespace

NextResult NextGame(LineReader& listing, ReadHost& host, Game& game) {
  std::string line;
  for (;;) {
    // Look for a block opening line.
    if (listing.AtEnd()) return NextResult::kEnd;
    listing.ReadLine(line);
    LowerAsciiInPlace(line);
    if (line.find("game (") == std::string::npos) continue;

    host.Sleep(kSleepPerBlockMs);
    // The name line, read without testing for the end: at the end it is
    // empty, and so is the name.
    listing.ReadLine(line);
    if (IsClosingLine(line)) continue;  // a block with nothing in it
    // Only the last field is kept, however many the line holds.
    std::string name = LowerAscii(LastField(line, " "));

    // Scan the block up to its video line or its closing line.
    for (;;) {
      if (listing.AtEnd()) return NextResult::kEnd;
      if (host.StopRequested()) return NextResult::kStopped;
      listing.ReadLine(line);
      if (IsClosingLine(line)) break;
      host.SetStatus(name);
      host.Pump();
      LowerAsciiInPlace(line);
      if (line.find("video (") == std::string::npos) continue;
      if (line.find(" x ") == std::string::npos) break;  // no usable size
      game.name = std::move(name);
      game.vertical = line.find("vertical") != std::string::npos;
      game.width = ValueAfter(line, " x ");
      game.height = ValueAfter(line, " y ");
      return NextResult::kGame;
    }
  }
}

}  // namespace qv
