#include "text/fields.h"

namespace qv {

std::size_t LastCharPos(std::string_view text, std::string_view c) {
  if (c.size() != 1) return 0;
  const std::size_t at = text.rfind(c[0]);
  return at == std::string_view::npos ? 0 : at + 1;
}

bool FieldWalk::Next(std::string_view& field) {
  if (done_) return false;
  auto drop = [this](std::size_t count) {
    rest_.remove_prefix(count < rest_.size() ? count : rest_.size());
  };
  const std::size_t at =
      separator_.empty() ? std::string_view::npos : rest_.find(separator_);
  if (at == std::string_view::npos) {
    // What is left is the last field, also when it is empty.
    field = rest_;
    done_ = true;
    return true;
  }
  if (at > 0 && rest_.front() == '"') {
    // A quoted field runs to the last quote of what is left; the one
    // character after it stands for the separator.
    const std::size_t q = LastCharPos(rest_, "\"");
    field = rest_.substr(0, q);
    drop(q + 1);
  } else {
    field = rest_.substr(0, at);
    drop(at + separator_.size());
  }
  return true;
}

std::vector<std::string> SplitFields(std::string_view text,
                                     std::string_view separator) {
  std::vector<std::string> fields;
  FieldWalk walk(text, separator);
  for (std::string_view field; walk.Next(field);) fields.emplace_back(field);
  return fields;
}

std::vector<std::string_view> FirstFields(std::string_view text,
                                          std::string_view separator,
                                          std::size_t count) {
  std::vector<std::string_view> fields;
  FieldWalk walk(text, separator);
  for (std::string_view field; fields.size() < count && walk.Next(field);) {
    fields.push_back(field);
  }
  return fields;
}

std::string_view LastField(std::string_view text, std::string_view separator) {
  FieldWalk walk(text, separator);
  std::string_view last;
  for (std::string_view field; walk.Next(field);) last = field;
  return last;
}

}  // namespace qv
