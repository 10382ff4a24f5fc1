#include "generate/xml_listing.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "generate/xml_line_filter.h"
#include "platform/line_reader.h"
#include "text/ascii.h"
#include "text/number.h"

namespace qv {
namespace {

// Bytes read from the source at a time; memory is bounded by this and by the
// longest single token (a tag, a comment, a text), which costs a few times
// its length while it is read.
constexpr std::size_t kChunkSize = 256 * 1024;
// The most handed to the parser at once, which takes a length of type int.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
constexpr std::size_t kBufferSize = kChunkSize + kMaxDroppedLine;

bool Is(const XML_Char* text, const char* word) {
  return std::strcmp(text, word) == 0;
}

// The value of attribute `name`, or nullptr when the element lacks it.
const XML_Char* Attribute(const XML_Char** attributes, const char* name) {
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    if (Is(a[0], name)) return a[1];
  }
  return nullptr;
}

bool IsYes(const XML_Char* value) {
  return value != nullptr && Is(value, "yes");
}
bool IsNo(const XML_Char* value) { return value != nullptr && Is(value, "no"); }

// True for the errors that the parser reports when the text stops before the
// document is complete, as when the emulator is stopped part-way.
bool IsCutShort(XML_Error code) {
  return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
         code == XML_ERROR_PARTIAL_CHAR ||
         code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

}  // namespace

// What the parser's handlers found about a counted machine, waiting for
// Next() to act on it. The parser is suspended as soon as a machine is
// decided, so there is never more than one.
enum class Found { kNothing, kPassedOver, kGame };

struct XmlListingReader::Parse {
  XML_Parser parser = nullptr;

  int depth = 0;  // depth of the element being read; the root is 1
  bool in_machine = false;
  bool counted = false;       // the current machine is one that counts
  bool display_seen = false;  // its first <display> has been read

  Found found = Found::kNothing;
  Game game;  // the machine decided on; its name is set for every counted one
  std::string build;  // the root element's build attribute

  bool suspended = false;
  bool last_chunk = false;
  // Read but not yet parsed: the start of a line that is still incomplete.
  std::vector<char> buffer = std::vector<char>(kBufferSize);
  std::size_t held = 0;
  // The text handed over last ended inside a line too long to hold back.
  bool in_long_line = false;
  PrologScan prolog;
  // Bytes handed to the parser so far, and how many of them it holds back
  // because they belong to a token that has not ended yet.
  std::int64_t handed = 0;
  std::size_t unfinished = 0;
  bool finished = false;
  std::int64_t position = 0;
  std::string error;  // once set, every later Next() raises it again

  void StartMachine(const XML_Char** attributes);
  void FirstDisplay(const XML_Char** attributes);
  void Decide(Found what) {
    found = what;
    XML_StopParser(parser, XML_TRUE);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* element,
                              const XML_Char** attributes);
  static void XMLCALL OnEnd(void* data, const XML_Char* element);
};

void XmlListingReader::Parse::StartMachine(const XML_Char** attributes) {
  in_machine = true;
  display_seen = false;
  counted = !IsYes(Attribute(attributes, "isdevice")) &&
            !IsYes(Attribute(attributes, "isbios")) &&
            !IsNo(Attribute(attributes, "runnable"));
  if (!counted) return;
  const XML_Char* name = Attribute(attributes, "name");
  game.name = name != nullptr ? name : "";
  LowerAsciiInPlace(game.name);
}

void XmlListingReader::Parse::FirstDisplay(const XML_Char** attributes) {
  display_seen = true;
  const XML_Char* type = Attribute(attributes, "type");
  const XML_Char* width = Attribute(attributes, "width");
  const XML_Char* height = Attribute(attributes, "height");
  if (type == nullptr || !(Is(type, "raster") || Is(type, "lcd")) ||
      width == nullptr || height == nullptr) {
    Decide(Found::kPassedOver);  // like a video line without a size
    return;
  }
  const XML_Char* rotate = Attribute(attributes, "rotate");
  const std::int32_t turn = rotate != nullptr ? TextToInt(rotate) : 0;
  game.vertical = turn == 90 || turn == 270;
  // The listing gives the screen before rotation; a game hand-over gives it
  // as the player sees it.
  game.width = TextToInt(game.vertical ? height : width);
  game.height = TextToInt(game.vertical ? width : height);
  Decide(Found::kGame);
}

void XMLCALL XmlListingReader::Parse::OnStart(void* data,
                                              const XML_Char* element,
                                              const XML_Char** attributes) {
  auto& p = *static_cast<Parse*>(data);
  ++p.depth;
  if (p.depth == 1) {
    const XML_Char* build = Attribute(attributes, "build");
    if (build != nullptr) p.build = build;
    return;
  }
  if (!p.in_machine) {
    if (p.depth == 2 && (Is(element, "machine") || Is(element, "game"))) {
      p.StartMachine(attributes);
    }
    return;
  }
  // Only a display directly inside the machine counts; the first one decides.
  if (p.counted && !p.display_seen && p.depth == 3 && Is(element, "display")) {
    p.FirstDisplay(attributes);
  }
}

void XMLCALL XmlListingReader::Parse::OnEnd(void* data, const XML_Char*) {
  auto& p = *static_cast<Parse*>(data);
  if (p.depth == 2 && p.in_machine) {
    p.in_machine = false;
    if (p.counted && !p.display_seen) p.Decide(Found::kPassedOver);
  }
  --p.depth;
}

XmlListingReader::XmlListingReader(ByteSource& source, ReadHost& host)
    : source_(source), host_(host), parse_(std::make_unique<Parse>()) {
  parse_->parser = XML_ParserCreate(nullptr);
  if (parse_->parser == nullptr) {
    // Raised by the first Next, where the listing's errors are caught.
    parse_->error = "Not enough memory to read the XML listing";
    return;
  }
  XML_SetUserData(parse_->parser, parse_.get());
  XML_SetElementHandler(parse_->parser, &Parse::OnStart, &Parse::OnEnd);
}

XmlListingReader::~XmlListingReader() {
  if (parse_->parser != nullptr) XML_ParserFree(parse_->parser);
}

const std::string& XmlListingReader::Build() const { return parse_->build; }

std::int64_t XmlListingReader::Position() const { return parse_->position; }

std::int64_t XmlListingReader::SizeHint() const { return source_.SizeHint(); }

NextResult XmlListingReader::Next(Game& game) {
  Parse& p = *parse_;
  if (!p.error.empty()) throw ReadError(p.error);
  for (;;) {
    if (p.found != Found::kNothing) {
      // Left pending on a stop, so that the next call checks again.
      if (host_.StopRequested()) return NextResult::kStopped;
      host_.SetStatus(p.game.name);
      host_.Pump();
      const bool is_game = p.found == Found::kGame;
      p.found = Found::kNothing;
      if (is_game) {
        game = p.game;
        return NextResult::kGame;
      }
    }
    if (p.finished) return NextResult::kEnd;
    Feed();
  }
}

// Runs the parser on until a handler suspends it, the text read so far is
// used up, or the document is complete.
void XmlListingReader::Feed() {
  Parse& p = *parse_;
  XML_Status status;
  if (p.suspended) {
    p.suspended = false;
    status = XML_ResumeParser(p.parser);
    NoteUnfinished(status);
  } else {
    // While a token stays unfinished the parser goes over all of it again
    // at every call, so it gets at least as many new bytes as it holds back:
    // each byte is then gone over a bounded number of times, and the time
    // stays linear in the length of the token.
    const std::size_t want =
        std::min(std::max(kChunkSize, p.unfinished), kMaxPiece);
    std::size_t count = 0;
    try {
      if (p.buffer.size() < p.held + want) p.buffer.resize(p.held + want);
      do {
        std::string read_error;
        const std::ptrdiff_t n = source_.Read(p.buffer.data() + p.held + count,
                                              want - count, &read_error);
        if (n < 0) {
          Fail("Cannot read the XML listing after line " + LineNumber() + ": " +
               read_error);
        }
        if (n == 0) break;
        count += static_cast<std::size_t>(n);
      } while (want > kChunkSize && count < want);
      if (count == 0 && p.position == 0) Fail("The XML listing is empty");
      p.position += static_cast<std::int64_t>(count);
      p.last_chunk = count == 0;
      status = static_cast<XML_Status>(ParseRead(count));
      if (p.unfinished <= kChunkSize && p.buffer.size() > kBufferSize) {
        // The long token is done with: give its room back.
        std::vector<char>(
            p.buffer.begin(),
            p.buffer.begin() + static_cast<std::ptrdiff_t>(kBufferSize))
            .swap(p.buffer);
      }
    } catch (const std::bad_alloc&) {
      Fail("Out of memory at line " + LineNumber() + " of the XML listing");
    }
  }
  switch (status) {
    case XML_STATUS_SUSPENDED:
      p.suspended = true;
      break;
    case XML_STATUS_ERROR: {
      const XML_Error code = XML_GetErrorCode(p.parser);
      if (code == XML_ERROR_NO_MEMORY) {
        Fail("Out of memory at line " + LineNumber() + " of the XML listing");
      }
      const std::string what = XML_ErrorString(code);
      if (p.last_chunk && IsCutShort(code)) {
        Fail("The XML listing breaks off at line " + LineNumber() + " (" +
             what + ")");
      }
      Fail("The XML listing is not well-formed at line " + LineNumber() + " (" +
           what + ")");
    }
    case XML_STATUS_OK:
      if (p.last_chunk) p.finished = true;
      break;
  }
}

// Hands the parser the whole lines read so far, less the ones it never
// needs, and holds back the start of an incomplete line that is short
// enough to be judged whole later.
int XmlListingReader::ParseRead(std::size_t count) {
  Parse& p = *parse_;
  char* const data = p.buffer.data();
  const std::size_t total = p.held + count;
  std::size_t whole = 0;  // bytes up to and with the last line feed
  for (std::size_t i = total; i > 0; --i) {
    if (data[i - 1] == '\n') {
      whole = i;
      break;
    }
  }
  const std::size_t tail = total - whole;
  const bool hold_tail = !p.last_chunk && tail < kMaxDroppedLine;
  if (whole == 0 && hold_tail) {
    p.held = total;  // nothing whole yet: read on
    return XML_STATUS_OK;
  }
  std::size_t kept = DropUnreadLines(data, whole, p.in_long_line, p.prolog);
  if (!hold_tail) {
    // The tail goes on as it is: the end of the text, or a long line.
    if (!p.prolog.RootBegun()) p.prolog.Feed(data + whole, data + total);
    if (kept != whole) std::memmove(data + kept, data + whole, tail);
    kept += tail;
    p.in_long_line = !p.last_chunk;
    p.held = 0;
  } else {
    p.in_long_line = false;
  }
  // The parser copies what it is given, so the held bytes can move now.
  const XML_Status status = XML_Parse(p.parser, data, static_cast<int>(kept),
                                      p.last_chunk ? XML_TRUE : XML_FALSE);
  p.handed += static_cast<std::int64_t>(kept);
  NoteUnfinished(status);
  if (hold_tail) {
    std::memmove(data, data + whole, tail);
    p.held = tail;
  }
  return status;
}

// Notes how many of the bytes handed over the parser holds back, unfinished.
void XmlListingReader::NoteUnfinished(int status) {
  Parse& p = *parse_;
  const XML_Index parsed = XML_GetCurrentByteIndex(p.parser);
  p.unfinished = status == XML_STATUS_OK && parsed >= 0 && parsed <= p.handed
                     ? static_cast<std::size_t>(p.handed - parsed)
                     : 0;
}

std::string XmlListingReader::LineNumber() const {
  return std::to_string(XML_GetCurrentLineNumber(parse_->parser));
}

// Raises `message` and keeps it for every later call.
void XmlListingReader::Fail(const std::string& message) {
  parse_->error = message;
  throw ReadError(message);
}

}  // namespace qv
