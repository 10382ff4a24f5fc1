#pragma once
// What the splitter, the catalogue loader, the two listing readers and the
// saved listing's reader must hold for any input whatever. The libFuzzer
// targets and the regression test that replays their inputs both run these
// checks (properties.cpp, built into each); each returns "" when every
// property holds, else a description of the first one broken.

#include <cstddef>
#include <string>
#include <string_view>

#include "generate/game.h"

namespace qv::fuzz {

// For any text and separator: at least one field, and the fields stand in the
// text in order, one after the other: each field is followed either by the
// separator, or (a field that opens with a double quote and runs to the last
// double quote of the text left) by exactly one other character. Without a
// double quote in the text, joining the fields with the separator gives the
// text back.
std::string CheckSplitFields(std::string_view text, std::string_view separator);

// A fuzz input for the splitter: the low two bits of the first byte give the
// separator's length (0 to 3), the next bytes are the separator and the rest
// is the text. A seed "1 a b" splits "a b" at " ".
std::string CheckSplitFieldsInput(std::string_view data);

// For any catalogue file: the load ends with success or with the list error;
// every entry lands in exactly one stretch list, in file order; no entry
// holds a line break, nor a space outside a quoted field, and none comes
// from a skipped line; the
// default selections follow the list sizes, and are not made after an error;
// the result does not depend on how the bytes arrive nor on CR LF against LF
// line ends. The matcher then picks a catalogue entry or the fallback mode
// for games of any size, and the stretch policy either chooses or names the
// list error.
std::string CheckCatalogue(std::string_view data);

// A game that the listing parser delivers must come from one block: in the
// lines it read for the game, some line holding "game (" is followed by a
// name line whose last field is the game's name, and from there to the video
// line (the last line read, holding "video (" and " x ") no line closes the
// block and no line is an earlier video line.
bool FromOneBlock(std::string_view span, const Game& game);

// The longest line of `data` read `repeat` times over, one copy after the
// other: a last line without an end runs on into the next copy's first.
std::size_t LongestLine(std::string_view data, std::size_t repeat);

// For any text listing: every game comes from one block, every call reads,
// the end is reported only at the end, the games do not depend on how the
// bytes arrive, the stop flag is obeyed at the next check, and the heap
// while reading the listing many times over stays within a bound set by its
// longest line, not by its length.
std::string CheckListing(std::string_view data);

// For any XML listing: the reader either delivers games and reaches the end,
// or raises ReadError (and nothing else); every call that delivers a game
// reads no further back than before; it ends within a number of calls set by
// the input's size; the games do not depend on how the bytes arrive; and a
// name that passes the file-name test stays inside the ini folder.
std::string CheckXmlListing(std::string_view data);

// For any saved listing file: the reader refuses it, or accepts it whole; a
// file it accepts gives as many games as it says, each read moving forward
// within its records, and written again from its head and its games it is
// the same file, which reads back to the same games. The input is also read
// with its last eight bytes made the checksum of the bytes before them, so
// that the checks reach past the checksum.
std::string CheckSavedListing(std::string_view data);

}  // namespace qv::fuzz
