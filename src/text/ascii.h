#pragma once
// Byte-string helpers: only ASCII letters change case; trimming removes the
// control characters and the space (codes 0 to 32).

#include <string>
#include <string_view>

namespace qv {

char LowerAscii(char c);
std::string LowerAscii(std::string_view text);
void LowerAsciiInPlace(std::string& text);
// True when `a` and `b` differ at most in the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Removes characters with codes up to and including 32 from both ends.
std::string_view TrimControl(std::string_view text);

// True when `bytes` can be text at all: no NUL bytes, no DEL, and no control
// characters other than tab, CR, LF and form feed.
bool LooksLikeText(std::string_view bytes);

}  // namespace qv
