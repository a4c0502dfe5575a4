// The texts of the window's fields and labels, made from the layout table.
// Every backend keeps them here and only adds its own timers and repaints.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi {

// The error for an element name the layout does not hold.
Error noSuchElement(std::string_view kind, std::string_view name);

class ElementTexts {
public:
  // Each field and label with its text from the layout.
  ElementTexts();

  Result<std::string> text(std::string_view field) const;
  Status setText(std::string_view field, std::string_view text);
  Status setCaption(std::string_view label, std::string_view caption);
  // A label's caption now; empty for a name that is no label.
  std::string caption(std::string_view label) const;

private:
  std::map<std::string, std::string, std::less<>> m_texts;
  std::map<std::string, std::string, std::less<>> m_captions;
};

} // namespace xiaoshi
