#include "generate/xml_line_filter.h"

#include <cstring>
#include <string_view>

namespace qv {
namespace {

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
  while (end > begin &&
         (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) {
    --end;
  }
  if (end - begin < 4 || begin[0] != '<' || end[-2] != '/' || end[-1] != '>') {
    return false;
  }
  const char* name = begin + 1;
  const char* name_end = name;
  while (name_end < end && IsNameChar(*name_end)) ++name_end;
  if (name_end == name ||
      !((*name >= 'a' && *name <= 'z') || (*name >= 'A' && *name <= 'Z'))) {
    return false;
  }
  const std::string_view tag(name, static_cast<std::size_t>(name_end - name));
  if (tag == "display" || tag == "machine" || tag == "game") return false;
  // Exactly one tag on the line.
  return std::memchr(begin + 1, '<',
                     static_cast<std::size_t>(end - begin - 1)) == nullptr &&
         std::memchr(begin, '>', static_cast<std::size_t>(end - begin - 1)) ==
             nullptr;
}

// The line without its indentation and its trailing blanks.
std::string_view Trimmed(const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin &&
         (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) {
    --end;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

// The element name at the start of `text`, which must begin with a letter;
// empty when there is none.
std::string_view NameAt(std::string_view text) {
  if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') ||
                        (text[0] >= 'A' && text[0] <= 'Z'))) {
    return {};
  }
  std::size_t n = 0;
  while (n < text.size() && IsNameChar(text[n])) ++n;
  return text.substr(0, n);
}

bool IsReaderElement(std::string_view name) {
  return name == "display" || name == "machine" || name == "game";
}

// True for a line that holds one start tag and nothing else, such as
// `<port tag="in0">`, of an element the reader never looks at; sets `name`.
bool IsPlainStartTagLine(const char* begin, const char* end,
                         std::string_view* name) {
  if (static_cast<std::size_t>(end - begin) >= kMaxDroppedLine) return false;
  const std::string_view line = Trimmed(begin, end);
  if (line.size() < 3 || line.front() != '<' || line.back() != '>' ||
      line[line.size() - 2] == '/') {
    return false;
  }
  *name = NameAt(line.substr(1));
  if (name->empty() || IsReaderElement(*name)) return false;
  const std::string_view inside = line.substr(1, line.size() - 2);
  return inside.find_first_of("<>") == std::string_view::npos;
}

// True for a line that holds only the end tag of `name`.
bool IsEndTagLine(const char* begin, const char* end, std::string_view name) {
  std::string_view line = Trimmed(begin, end);
  if (line.size() < name.size() + 3 || line.substr(0, 2) != "</" ||
      line.back() != '>' || line.substr(2, name.size()) != name) {
    return false;
  }
  line = line.substr(2 + name.size(), line.size() - 3 - name.size());
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

void PrologScan::Step(char c) {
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

std::size_t DropUnreadLines(char* data, std::size_t size, bool first_is_partial,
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
  // A start tag line held back until it is known whether everything up to
  // its end tag is dropped: then the end tag and it go too. It was written
  // as its line feed alone, at `held_at`; putting it back moves the line
  // feeds written since then after it.
  char held[kMaxDroppedLine];
  std::size_t held_size = 0;
  std::string_view held_name;
  char* held_at = nullptr;
  auto put_back = [&] {
    std::memmove(held_at + held_size, held_at,
                 static_cast<std::size_t>(write - held_at));
    std::memcpy(held_at, held, held_size);
    write += held_size;
    held_at = nullptr;
  };
  while (read < end) {
    char* lf = static_cast<char*>(
        std::memchr(read, '\n', static_cast<std::size_t>(end - read)));
    if (lf == nullptr)
      lf = end - 1;  // not reached: `data` ends with a line feed
    const bool droppable = prolog.RootBegun();
    if (!droppable) prolog.Feed(read, lf + 1);
    std::string_view name;
    if (droppable && IsPlainEmptyElementLine(read, lf)) {
      // Dropped.
    } else if (held_at != nullptr && IsEndTagLine(read, lf, held_name)) {
      held_at = nullptr;  // dropped with its start tag
    } else {
      if (held_at != nullptr) put_back();
      const std::size_t n = static_cast<std::size_t>(lf - read);
      if (droppable && IsPlainStartTagLine(read, lf, &name)) {
        std::memcpy(held, read, n);
        held_size = n;
        held_name = std::string_view(held + (name.data() - read), name.size());
        held_at = write;
      } else {
        if (write != read) std::memmove(write, read, n);
        write += n;
      }
    }
    *write++ = '\n';
    read = lf + 1;
  }
  // A start tag is never held past the lines at hand.
  if (held_at != nullptr) put_back();
  return static_cast<std::size_t>(write - data);
}

}  // namespace qv
