// Message boxes and the translation of their buttons.
#include "platform/qt/message_box.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>

#include "platform/qt/resources.h"
#include "platform/qt/text.h"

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
