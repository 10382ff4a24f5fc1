#pragma once
// The listing as the run reads it: its format told from its first bytes,
// and a child's output lent to a reader.

#include <memory>
#include <string>

#include "platform/byte_source.h"

namespace qv {

// Reads from `source` up to its first character that is not blank (nor a
// UTF-8 byte order mark) and sets `xml` when it opens an XML document. The
// source then starts over: `source` is replaced by one that hands out the
// bytes read first, then the rest. Returns false and sets `error` when the
// source fails.
bool LooksLikeXml(std::unique_ptr<ByteSource>& source, bool* xml,
                  std::string* error);

// A source that reads `source`, which it does not own: a child's output,
// read through a LineReader while the child stays its owner's.
std::unique_ptr<ByteSource> BorrowSource(ByteSource& source);

}  // namespace qv
