#pragma once
// Bytes as a person can read them on a terminal or in a message box.

#include <string>

namespace qv {

// `text` with control characters, non-ASCII bytes and the backslash shown as
// \xNN, so that the result is plain printable ASCII.
std::string Printable(const std::string& text);

// `text` (a path or a message in the program's own encoding, UTF-8) as a
// window shows it: every character as it is, the backslash and letters
// beyond ASCII included. What a window cannot show as a character is shown
// as \xNN for each of its bytes: a byte that is not part of valid UTF-8,
// and a character that would not stand for itself in a box (a control
// character, C0, DEL or C1; a line or paragraph separator; a mark that
// turns the direction of the text after it).
std::string ShowableText(const std::string& text);

}  // namespace qv
