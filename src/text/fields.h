#pragma once
// Field splitting: the one tokenizer used for catalogue lines, listing lines
// and chosen resolutions.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Cuts `text` at every occurrence of `separator` (matched as a whole, case
// sensitive; an empty separator matches nowhere) and returns the fields in
// order. Empty fields count. A field that begins with a double quote runs to
// the last double quote of the remaining text; the single character after
// that quote is taken to be the separator and dropped. Always returns at
// least one field.
std::vector<std::string> SplitFields(std::string_view text,
                                     std::string_view separator);

// Highest 1-based position at which the single character of `text` equals the
// whole of `c`; 0 when there is none (so a `c` of other than one character is
// never found).
std::size_t LastCharPos(std::string_view text, std::string_view c);

}  // namespace qv
