// The texts of the window's fields and labels, made from the layout table.
#include "window/element_texts.h"

#include "window/layout.h"

namespace xiaoshi {

// Keeps the current text of fields and labels by element name, filled from the layout table at
// construction and changed by the setters afterwards. Fields and labels sit in separate maps, so a
// label's name is an error to the field methods, and the reverse.
Error noSuchElement(std::string_view kind, std::string_view name) {
  return makeError(ErrorKind::Failed, "没有名为“" + std::string(name) + "”的" + std::string(kind));
}

ElementTexts::ElementTexts() {
  for (const layout::Element& element : layout::elements()) {
    // Elements of other kinds get no entry, so their names count as unknown later.
    if (element.kind == layout::Kind::TextField)
      m_texts[std::string(element.name)] = std::string(element.caption);
    else if (element.kind == layout::Kind::Label)
      m_captions[std::string(element.name)] = std::string(element.caption);
  }
}

Result<std::string> ElementTexts::text(std::string_view field) const {
  const auto it = m_texts.find(field);
  if (it == m_texts.end())
    return noSuchElement("文本框", field);
  return it->second;
}

Status ElementTexts::setText(std::string_view field, std::string_view text) {
  // Looked up with find because operator[] would add an unknown name instead of letting it be
  // reported.
  const auto it = m_texts.find(field);
  if (it == m_texts.end())
    return noSuchElement("文本框", field);
  it->second = std::string(text);
  return {};
}

Status ElementTexts::setCaption(std::string_view label, std::string_view caption) {
  const auto it = m_captions.find(label);
  if (it == m_captions.end())
    return noSuchElement("标签", label);
  it->second = std::string(caption);
  return {};
}

std::string ElementTexts::caption(std::string_view label) const {
  const auto it = m_captions.find(label);
  // Unlike text(), an unknown name gives no error here, so a caller cannot tell it from a label
  // whose caption is empty.
  return it == m_captions.end() ? std::string() : it->second;
}

} // namespace xiaoshi
