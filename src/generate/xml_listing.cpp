#include "generate/xml_listing.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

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
// Lines up to this length are held back until they are complete, so each is
// judged whole whatever pieces the source hands over; longer lines go to the
// parser as they come.
constexpr std::size_t kMaxDroppedLine = 4096;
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

bool IsYes(const XML_Char* value) { return value != nullptr && Is(value, "yes"); }
bool IsNo(const XML_Char* value) { return value != nullptr && Is(value, "no"); }

// True for the errors that the parser reports when the text stops before the
// document is complete, as when the emulator is stopped part-way.
bool IsCutShort(XML_Error code) {
  return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
         code == XML_ERROR_PARTIAL_CHAR ||
         code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

// True for a line that holds one complete empty element and nothing else,
// such as `<rom name="a" size="1"/>`, other than one the reader looks at.
// Dropping such a line leaves the document as well-formed as it was.
bool IsPlainEmptyElementLine(const char* begin, const char* end) {
  if (static_cast<std::size_t>(end - begin) >= kMaxDroppedLine) return false;
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) {
    --end;
  }
  if (end - begin < 4 || begin[0] != '<' || end[-2] != '/' || end[-1] != '>') {
    return false;
  }
  const char* name = begin + 1;
  const char* name_end = name;
  while (name_end < end && IsNameChar(*name_end)) ++name_end;
  if (name_end == name || !((*name >= 'a' && *name <= 'z') ||
                            (*name >= 'A' && *name <= 'Z'))) {
    return false;
  }
  const std::string_view tag(name, static_cast<std::size_t>(name_end - name));
  if (tag == "display" || tag == "machine" || tag == "game") return false;
  // Exactly one tag on the line.
  return std::memchr(begin + 1, '<', static_cast<std::size_t>(end - begin - 1)) ==
             nullptr &&
         std::memchr(begin, '>', static_cast<std::size_t>(end - begin - 1)) ==
             nullptr;
}

// Follows the text before the root element byte by byte, through the XML
// declaration, processing instructions, comments and the document type
// declaration with its internal subset, to tell where the root element
// begins. Until then no line may be dropped: the root itself can be a
// one-line empty element (an empty listing), and a line that merely looks
// like one inside a comment must not be taken for it.
class PrologScan {
 public:
  bool RootBegun() const { return state_ == State::kRoot; }

  void Feed(const char* begin, const char* end) {
    for (const char* c = begin; c < end && !RootBegun(); ++c) Step(*c);
  }

 private:
  enum class State {
    kText,            // between markup, or inside the type declaration
    kOpen,            // after "<"
    kBang,            // after "<!"
    kBangDash,        // after "<!-"
    kComment,
    kCommentDash,     // "-" inside a comment
    kCommentDashes,   // "--" inside a comment
    kInstruction,
    kInstructionEnd,  // "?" inside a processing instruction
    kRoot,
  };

  void Step(char c) {
    switch (state_) {
      case State::kText:
        if (in_doctype_ && quote_ != 0) {
          if (c == quote_) quote_ = 0;
        } else if (c == '<') {
          state_ = State::kOpen;
        } else if (in_doctype_) {
          if (c == '"' || c == '\'') {
            quote_ = c;
          } else if (c == '[') {
            ++brackets_;
          } else if (c == ']' && brackets_ > 0) {
            --brackets_;
          } else if (c == '>' && brackets_ == 0) {
            in_doctype_ = false;
          }
        }
        break;
      case State::kOpen:
        if (c == '?') {
          state_ = State::kInstruction;
        } else if (c == '!') {
          state_ = State::kBang;
        } else {
          // Any other markup inside the type declaration is a declaration
          // of it; outside, the first element is the root.
          state_ = in_doctype_ ? State::kText : State::kRoot;
        }
        break;
      case State::kBang:
        if (c == '-') {
          state_ = State::kBangDash;
        } else {
          in_doctype_ = true;  // the type declaration, or one inside it
          state_ = State::kText;
          Step(c);
        }
        break;
      case State::kBangDash:
        state_ = c == '-' ? State::kComment : State::kText;
        break;
      case State::kComment:
        if (c == '-') state_ = State::kCommentDash;
        break;
      case State::kCommentDash:
        state_ = c == '-' ? State::kCommentDashes : State::kComment;
        break;
      case State::kCommentDashes:
        if (c == '>') {
          state_ = State::kText;
        } else if (c != '-') {
          state_ = State::kComment;
        }
        break;
      case State::kInstruction:
        if (c == '?') state_ = State::kInstructionEnd;
        break;
      case State::kInstructionEnd:
        if (c == '>') {
          state_ = State::kText;
        } else if (c != '?') {
          state_ = State::kInstruction;
        }
        break;
      case State::kRoot:
        break;
    }
  }

  State state_ = State::kText;
  bool in_doctype_ = false;
  char quote_ = 0;  // the quote that a literal in the type declaration opened
  int brackets_ = 0;
};

// Most of a listing is one-line elements the reader never looks at (roms,
// chips, inputs, settings). Removes those lines from `data`, which holds
// whole lines each ended by a line feed (the first one excepted when
// `first_is_partial`), keeping their line feeds so line numbers stay true.
// Nothing is dropped before the root element has begun. Returns the new
// size.
std::size_t DropPlainEmptyElementLines(char* data, std::size_t size,
                                       bool first_is_partial,
                                       PrologScan& prolog) {
  char* const end = data + size;
  char* read = data;
  if (first_is_partial) {
    char* lf = static_cast<char*>(std::memchr(data, '\n', size));
    if (lf == nullptr) {
      prolog.Feed(data, end);
      return size;
    }
    read = lf + 1;
    prolog.Feed(data, read);
  }
  char* write = read;
  while (read < end) {
    char* lf = static_cast<char*>(
        std::memchr(read, '\n', static_cast<std::size_t>(end - read)));
    if (lf == nullptr) lf = end - 1;  // not reached: `data` ends with a line feed
    const bool droppable = prolog.RootBegun();
    if (!droppable) prolog.Feed(read, lf + 1);
    if (!droppable || !IsPlainEmptyElementLine(read, lf)) {
      const std::size_t n = static_cast<std::size_t>(lf - read);
      if (write != read) std::memmove(write, read, n);
      write += n;
    }
    *write++ = '\n';
    read = lf + 1;
  }
  return static_cast<std::size_t>(write - data);
}

}  // namespace

// What the parser's handlers found about a counted machine, waiting for
// Next() to act on it. The parser is suspended as soon as a machine is
// decided, so there is never more than one.
enum class Found { kNothing, kPassedOver, kGame };

struct XmlListingReader::Parse {
  XML_Parser parser = nullptr;

  int depth = 0;              // depth of the element being read; the root is 1
  bool in_machine = false;
  bool counted = false;       // the current machine is one that counts
  bool display_seen = false;  // its first <display> has been read

  Found found = Found::kNothing;
  Game game;  // the machine decided on; its name is set for every counted one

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
          Fail("Cannot read the XML listing after line " + LineNumber() +
               ": " + read_error);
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
        std::vector<char>(p.buffer.begin(),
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
      Fail("The XML listing is not well-formed at line " + LineNumber() +
           " (" + what + ")");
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
  std::size_t kept =
      DropPlainEmptyElementLines(data, whole, p.in_long_line, p.prolog);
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
  const XML_Status status =
      XML_Parse(p.parser, data, static_cast<int>(kept),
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
