#pragma once
// Reads the emulator's XML game listing (its -listxml output).

#include <cstdint>
#include <memory>
#include <string>

#include "generate/game.h"
#include "platform/byte_source.h"

namespace qv {

// Reads the emulator's XML listing (-listxml) as a stream with expat and
// delivers the same games as the text listing would.
//
// A machine counts unless it is marked isdevice="yes", isbios="yes" or
// runnable="no". Its first <display> decides: a raster or lcd display with a
// width and a height gives the game; rotate 90 or 270 makes it a vertical
// game, and then width and height swap, since the XML gives the screen before
// rotation. A counted machine without a display, or whose first display has
// no size (vector, svg), is passed over. For every counted machine the stop
// flag is checked first and then the status shows its name and the host pumps
// once.
//
// The document is read in chunks and the parser is suspended at each counted
// machine, so memory stays flat whatever the listing's length. A single token
// longer than a chunk (a huge attribute value or comment) is handed over in
// pieces that grow with it, so reading it takes time linear in its length,
// and memory a few times its length.
//
// One-line empty elements that the reader never needs are dropped before the
// parser sees them, but never before the root element has begun: an empty
// listing may be a root element alone.
//
// A read error, an XML syntax error, and a document that ends before its root
// element is closed (an emulator that was stopped part-way) raise ReadError
// naming the line; the games before that point have been delivered by then.
class XmlListingReader : public GameSource {
 public:
  XmlListingReader(ByteSource& source, ReadHost& host);
  ~XmlListingReader() override;
  XmlListingReader(const XmlListingReader&) = delete;
  XmlListingReader& operator=(const XmlListingReader&) = delete;

  NextResult Next(Game& game) override;
  // The emulator build the listing names (its root element's `build`), once
  // the root element has been read; "" when it names none.
  const std::string& Build() const;
  // Bytes read from the source so far.
  std::int64_t Position() const override;
  std::int64_t SizeHint() const override;

 private:
  struct Parse;

  void Feed();
  // Returns the parser's status for what was read.
  int ParseRead(std::size_t count);
  void NoteUnfinished(int status);
  std::string LineNumber() const;
  [[noreturn]] void Fail(const std::string& message);

  ByteSource& source_;
  ReadHost& host_;
  std::unique_ptr<Parse> parse_;
};

}  // namespace qv
