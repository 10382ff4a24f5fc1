#pragma once
// Bytes as a person can read them on a terminal or in a message box.

#include <string>

namespace qv {

// `text` with control characters, non-ASCII bytes and the backslash shown as
// \xNN, so that the result is plain printable ASCII.
std::string Printable(const std::string& text);

}  // namespace qv
