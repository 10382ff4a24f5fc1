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

}  // namespace qv
