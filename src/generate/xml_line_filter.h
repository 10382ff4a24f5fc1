#pragma once
// The XML listing's line pre-filter, which takes out the lines the parser
// need not see; the XML decoding that it feeds is in xml_listing.cpp.

#include <cstddef>

namespace qv {

// Lines up to this length are held back until they are complete, so each is
// judged whole whatever pieces the source hands over; longer lines go to the
// parser as they come, and are never dropped.
inline constexpr std::size_t kMaxDroppedLine = 4096;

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
    kText,      // between markup, or inside the type declaration
    kOpen,      // after "<"
    kBang,      // after "<!"
    kBangDash,  // after "<!-"
    kComment,
    kCommentDash,    // "-" inside a comment
    kCommentDashes,  // "--" inside a comment
    kInstruction,
    kInstructionEnd,  // "?" inside a processing instruction
    kRoot,
  };

  void Step(char c);

  State state_ = State::kText;
  bool in_doctype_ = false;
  char quote_ = 0;  // the quote that a literal in the type declaration opened
  int brackets_ = 0;
};

// Most of a listing is lines the reader never looks at: one-line elements
// (roms, chips, inputs, settings), and elements such as ports and DIP
// switches whose start and end tags stand on lines of their own with only
// such one-line elements between them. Removes those lines from `data`,
// which holds whole lines each ended by a line feed (the first one excepted
// when `first_is_partial`), keeping their line feeds so line numbers stay
// true. What is left parses to the same machines and displays as the whole:
// a line that holds a machine, a game or a display, or anything but one
// tag, is never dropped, and a start tag goes only with its end tag and all
// between. Nothing is dropped before the root element has begun. Returns
// the new size.
std::size_t DropUnreadLines(char* data, std::size_t size, bool first_is_partial,
                            PrologScan& prolog);

}  // namespace qv
