#pragma once
// What a reader says when its input needs more memory than there is (a line
// of hundreds of megabytes, or one without end): the catalogue's, the
// listing's.

namespace qv {

inline constexpr const char kOutOfMemory[] = "Out of memory";

}  // namespace qv
