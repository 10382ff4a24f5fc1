#pragma once
// Reads the emulator's text game listing (its -listinfo output).

#include "generate/game.h"
#include "platform/line_reader.h"

namespace qv {

// Reads up to the next game block with a usable video line and fills `game`.
// A block opens at a line containing "game (" (any case); the next line is
// its name line, whose last space-separated field is the game name. The block
// ends at its closing line ")" (characters up to code 32 trimmed); a block
// without a video line holding " x " delivers nothing. Inside a block the
// stop flag is checked before every line, and every line read before the
// closing line updates the status with the game name and pumps once. Raises
// ReadError.
NextResult NextGame(LineReader& listing, ReadHost& host, Game& game);

// NextGame as a GameSource.
class ListingParser : public GameSource {
 public:
  ListingParser(LineReader& listing, ReadHost& host)
      : listing_(listing), host_(host) {}
  NextResult Next(Game& game) override {
    return NextGame(listing_, host_, game);
  }
  std::int64_t Position() const override { return listing_.Position(); }
  std::int64_t SizeHint() const override { return listing_.SizeHint(); }

 private:
  LineReader& listing_;
  ReadHost& host_;
};

}  // namespace qv
