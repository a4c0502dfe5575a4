// Message boxes and the translation of their buttons.
#include "platform/qt/message_box.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "platform/qt/resources.h"
#include "platform/qt/text.h"

namespace xiaoshi::qt {

bool installQtTranslation(QTranslator& translator) {
  return translator.load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
         QCoreApplication::installTranslator(&translator);
}

QtMessageBox::QtMessageBox(const FormSpec& form, const Resources& resources)
    : m_formTitle(toQString(form.title)), m_resources(resources) {}

Status QtMessageBox::show(std::string_view prompt, std::optional<std::string_view> title) {
  build(prompt, title)->exec();
  return {};
}

std::unique_ptr<QMessageBox> QtMessageBox::build(std::string_view prompt,
                                                 std::optional<std::string_view> title) const {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::NoIcon, title ? toQString(*title) : m_formTitle,
                                    toQString(prompt), QMessageBox::Ok);
  box->setWindowIcon(m_resources.clockIcon());
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

} // namespace xiaoshi::qt
