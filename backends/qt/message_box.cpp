// Message boxes and the translation of their buttons.
#include "backends/qt/message_box.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QPushButton>

#include "backends/qt/resources.h"
#include "backends/qt/text.h"

namespace xiaoshi::qt {

bool installQtTranslation(QTranslator& translator) {
  return translator.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
         QCoreApplication::installTranslator(&translator);
}

namespace {

// An installed face with Chinese and Latin letters and digits alike (the package depends
// on it), so a prompt never mixes two faces of different weights.
const char BoxFace[] = "AR PL UMing CN";

} // namespace

QtMessageBox::QtMessageBox(const FormSpec& form, const Resources& resources, QWidget* owner)
    : m_formTitle(toQString(form.title)), m_resources(resources), m_owner(owner) {}

Status QtMessageBox::show(std::string_view prompt, std::optional<std::string_view> title) {
  build(prompt, title)->exec();
  return {};
}

Result<bool> QtMessageBox::ask(std::string_view prompt, std::string_view title,
                               std::string_view yes, std::string_view no) {
  const std::unique_ptr<QMessageBox> box = buildQuestion(prompt, title, yes, no);
  box->exec();
  return box->clickedButton() == box->defaultButton();
}

std::unique_ptr<QMessageBox> QtMessageBox::buildQuestion(std::string_view prompt,
                                                         std::string_view title,
                                                         std::string_view yes,
                                                         std::string_view no) const {
  std::unique_ptr<QMessageBox> box = build(prompt, title);
  box->setStandardButtons(QMessageBox::NoButton);
  QPushButton* accept = box->addButton(toQString(yes), QMessageBox::AcceptRole);
  QPushButton* reject = box->addButton(toQString(no), QMessageBox::RejectRole);
  box->setDefaultButton(accept);
  // Escape and the window's close button give the same as `no`.
  box->setEscapeButton(reject);
  return box;
}

std::unique_ptr<QMessageBox> QtMessageBox::build(std::string_view prompt,
                                                 std::optional<std::string_view> title) const {
  // Over the program's window, where the user is looking, not in the middle of the screen.
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::NoIcon, title ? toQString(*title) : m_formTitle,
                                    toQString(prompt), QMessageBox::Ok, m_owner);
  box->setTextFormat(Qt::PlainText);
  QFont font = box->font();
  font.setFamilies({QString::fromLatin1(BoxFace)});
  box->setFont(font);
  box->setWindowIcon(m_resources.clockIcon());
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

} // namespace xiaoshi::qt
