/*
 * Turns the captured output of an emulator's -showconfig into a key set and a searchable text, or
 * into a sentence saying why there is no key set. AskOptionList starts the capture, waits for it
 * and builds the OptionList; Value then searches the kept text on each call.
 */
#include "generate/option_list.h"

#include "generate/game_keys.h"
#include "text/ascii.h"

namespace qv {

OptionList::OptionList(const std::string& emulator,
                       const CapturedOutput& list) {
  std::string why;
  stopped_ = list.stopped;
  // The order decides which reason is reported: a stop, a timeout or too much output is named
  // before the outcome of the process is looked at.
  if (list.stopped) {
    why = "was stopped before it gave its option list";
  } else if (list.timed_out) {
    why = "gave no option list within " + std::to_string(kOptionListMs / 1000) +
          " s";
  } else if (list.too_long) {
    why = "printed more than " + std::to_string(kOptionListBytes >> 20) +
          " MB for its option list";
  } else if (!list.outcome.Succeeded()) {
    why = "gave no option list: -showconfig " +
          (list.outcome.kind == ProcessOutcome::Kind::kCouldNotStart
               ? list.outcome.Describe()
               : "ended with " + list.outcome.Describe());
  } else if (!LooksLikeText(list.output)) {
    why = "printed something other than text for its option list";
  } else {
    // Kept even if no key set is found, so Value still works on such a list.
    text_ = list.output;
    keys_ = KeySetForOptionList(text_);
    if (!keys_) why = "lists neither hwstretch nor switchres among its options";
  }
  if (!why.empty()) why_no_keys_ = "The emulator " + emulator + " " + why;
}

std::optional<std::string> OptionList::Value(std::string_view option) const {
  std::string_view list = text_;
  for (OptionLine line; NextOptionLine(list, &line);) {
    // The first line with exactly this name decides; later ones are not looked at.
    if (line.name != option) continue;
    std::string_view value = line.rest;
    const std::size_t value_start = value.find_first_not_of(" \t");
    // A rest of blanks alone becomes an empty value; substr would throw on npos.
    value = value_start == std::string_view::npos ? std::string_view()
                                                  : value.substr(value_start);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' ||
                              value.back() == '\r')) {
      value.remove_suffix(1);
    }
    // A value with blanks in it is written in double quotes.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      // The length test keeps a lone quote from counting as both ends; "a b" in quotes becomes a
      // b.
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

OptionList AskOptionList(ProcessRunner& runner, const std::string& emulator) {
  std::unique_ptr<PendingOutput> asked = runner.StartCapture(
      emulator, {"-showconfig"}, kOptionListBytes, kOptionListMs);
  return OptionList(emulator, asked->Collect());
}

}  // namespace qv
