#pragma once
// Field splitting: the one tokenizer used for catalogue lines, listing lines
// and chosen resolutions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Walks the fields of a text one at a time, as SplitFields cuts them, without
// copying anything: each field is a view into the text, which must outlive
// the walk. A caller that needs only some fields of a long line keeps only
// those, so memory does not grow with the number of fields.
class FieldWalk {
 public:
  FieldWalk(std::string_view text, std::string_view separator)
      : rest_(text), separator_(separator) {}

  // Sets `field` to the next field and returns true, or returns false once
  // the last field has been given. The first call always gives a field.
  bool Next(std::string_view& field);

 private:
  std::string_view rest_;
  std::string_view separator_;
  bool done_ = false;
};

// Cuts `text` at every occurrence of `separator` (matched as a whole, case
// sensitive; an empty separator matches nowhere) and returns the fields in
// order. Empty fields count. A field that begins with a double quote runs to
// the last double quote of the remaining text; the single character after
// that quote is taken to be the separator and dropped. Always returns at
// least one field.
std::vector<std::string> SplitFields(std::string_view text,
                                     std::string_view separator);

// The first `count` fields of SplitFields(text, separator), or all of them
// when there are fewer; views into `text`.
std::vector<std::string_view> FirstFields(std::string_view text,
                                          std::string_view separator,
                                          std::size_t count);

// The last field of SplitFields(text, separator); a view into `text`.
std::string_view LastField(std::string_view text, std::string_view separator);

// Highest 1-based position at which the single character of `text` equals the
// whole of `c`; 0 when there is none (so a `c` of other than one character is
// never found).
std::size_t LastCharPos(std::string_view text, std::string_view c);

}  // namespace qv
