// Modal message boxes, a notice with OK or a question with two answers, and Qt's texts for them.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QTranslator>

#include <memory>

#include "platform/message_box.h"
#include "platform/window_events.h"

namespace xiaoshi::qt {

class Resources;

// Loads Qt's own Simplified Chinese texts (the boxes' buttons) into the
// application; false when they are not installed.
bool installQtTranslation(QTranslator& translator);

class QtMessageBox final : public MessageBox {
public:
  // A box without a title of its own carries the form's; it opens over the owner.
  QtMessageBox(const FormSpec& form, const Resources& resources, QWidget* owner = nullptr);

  Status show(std::string_view prompt, std::optional<std::string_view> title) override;
  Result<bool> ask(std::string_view prompt, std::string_view title, std::string_view yes,
                   std::string_view no) override;
  // The box ask() runs, built but not yet shown; `yes` is its default button.
  std::unique_ptr<QMessageBox> buildQuestion(std::string_view prompt, std::string_view title,
                                             std::string_view yes, std::string_view no) const;

  // The box show() runs, built but not yet shown.
  std::unique_ptr<QMessageBox> build(std::string_view prompt,
                                     std::optional<std::string_view> title) const;

private:
  QString m_formTitle;
  const Resources& m_resources;
  QWidget* m_owner;
};

} // namespace xiaoshi::qt
