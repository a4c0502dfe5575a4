// The message boxes on Qt: one OK button in Chinese, the question's two buttons, the prompt's
// face and line breaks, and the box over the window.
#include <QApplication>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "backends/qt/elements.h"
#include "backends/qt/form_widget.h"
#include "backends/qt/message_box.h"
#include "backends/qt/resources.h"
#include "window/layout.h"
#include "window/user_texts.h"

namespace xiaoshi {
namespace {

// Builds message boxes and reads title, buttons, modality, prompt format and place from the
// returned box; only the question is also run, answered by a key that a timer sends. Two tests
// look at how the prompt is drawn: promptLabel finds the label holding the text, facesOf lays that
// text out to learn its fonts, and a second layout repeats the label's own wrapping. Those tests,
// and the one on the box's place, show the box first and read it afterwards.
TEST(QtMessageBox, OneOkButtonInChineseUnderTheFormsTitle) {
  QTranslator translator;
  ASSERT_TRUE(qt::installQtTranslation(translator));
  const qt::Resources resources;
  // The title is one the real layout does not have, so a match can only come from the form handed
  // to the constructor.
  const FormSpec form{
      .title = "窗口标题", .width = 1, .height = 1, .timers = {}, .labels = {}, .accessible = {}};
  const qt::QtMessageBox boxes(form, resources);

  const auto box = boxes.build("网络时间获取失败", std::nullopt);
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("窗口标题"));
  EXPECT_EQ(box->text(), QString::fromUtf8("网络时间获取失败"));
  ASSERT_EQ(box->buttons().size(), 1);
  ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  EXPECT_FALSE(box->windowIcon().isNull());
  EXPECT_EQ(boxes.build("x", "校对")->windowTitle(), QString::fromUtf8("校对"));
  // Translators belong to the whole application, so this one is taken off again before other tests
  // build their boxes.
  QCoreApplication::removeTranslator(&translator);
}

// The question: its two buttons, the first the default, the second what Escape and the close
// button give; a box shown and answered through each.
TEST(QtMessageBox, AQuestionWithTwoButtonsOfItsOwn) {
  const qt::Resources resources;
  const qt::QtMessageBox boxes(layout::formSpec(), resources);
  const auto box =
      boxes.buildQuestion("本机时间与网络时间相差超过15小时。", "校时确认", "校准", "取消");
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("校时确认"));
  ASSERT_EQ(box->buttons().size(), 2);
  ASSERT_NE(box->defaultButton(), nullptr);
  EXPECT_EQ(box->defaultButton()->text(), QString::fromUtf8("校准"));
  ASSERT_NE(box->escapeButton(), nullptr);
  EXPECT_EQ(box->escapeButton()->text(), QString::fromUtf8("取消"));

  qt::QtMessageBox asking(layout::formSpec(), resources);
  for (const auto& [key, yes] :
       {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
    // ask() returns only once the box is answered, so the key has to be queued first: the timer
    // fires inside the box's own event loop, 100 ms later, when the box is the active modal
    // widget.
    QTimer::singleShot(100, [key] {
      QWidget* shown = QApplication::activeModalWidget();
      ASSERT_NE(shown, nullptr);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(shown, &press);
    });
    const Result<bool> answer = asking.ask("问题", "校时确认", "校准", "取消");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, yes);
  }
}

// The faces a text is drawn in, with the weights they have.
std::vector<std::pair<QString, int>> facesOf(const QString& text, const QFont& font) {
  // A bare layout shapes the text as a widget would, fallback fonts included. Glyph runs are split
  // by font, so a character missing from the first font adds a second face here.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  std::vector<std::pair<QString, int>> faces;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const std::pair<QString, int> face{run.rawFont().familyName(), run.rawFont().weight()};
    if (std::ranges::find(faces, face) == faces.end())
      faces.push_back(face);
  }
  return faces;
}

QLabel* promptLabel(QMessageBox& box) {
  // A message box can hold other labels, such as the one for its icon, so the prompt is told by
  // its text.
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text() == box.text())
      return label;
  }
  return nullptr;
}

TEST(QtMessageBox, ChineseAndDigitsInOneFaceAndWeight) {
  const qt::Resources resources;
  const qt::QtMessageBox boxes(layout::formSpec(), resources);
  const auto box = boxes.build("网络时间：2026-12-18 12:34:56现在已经校准！", "澜岫提示");
  box->show();
  QLabel* label = promptLabel(*box);
  ASSERT_NE(label, nullptr);
  const auto faces = facesOf(label->text(), label->font());
  ASSERT_EQ(faces.size(), 1u) << "faces: " << faces.size() << ", the first "
                              << faces.front().first.toStdString();
  EXPECT_EQ(faces.front().first, QString::fromLatin1("AR PL UMing CN"));
}

TEST(QtMessageBox, TheCommandToTypeStaysOnOneLine) {
  const qt::Resources resources;
  const qt::QtMessageBox boxes(layout::formSpec(), resources);
  const auto box = boxes.build(texts::clockRefusal(ErrorKind::Busy), std::nullopt);
  box->show();
  QCoreApplication::processEvents();
  QLabel* label = promptLabel(*box);
  ASSERT_NE(label, nullptr);
  // The label's text laid out at the label's width as the label wraps it.
  const QString text = label->text();
  const qsizetype start = text.indexOf(QLatin1String("timedatectl set-ntp false"));
  ASSERT_GE(start, 0);
  // The index of the command's last character, not one past it: the command has 25 characters, so
  // end is start + 24.
  const qsizetype end = start + qsizetype(std::strlen("timedatectl set-ntp false")) - 1;
  // The two start values differ on purpose: were neither end of the command found in a line, -1
  // against -2 would still fail the comparison below.
  int lineOfStart = -1;
  int lineOfEnd = -2;
  int lineNumber = 0;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    // Line positions count from the start of the paragraph; the offset turns them back into
    // positions in the whole text, where start and end are measured.
    const qsizetype offset = text.indexOf(paragraph);
    QTextLayout layout(paragraph, label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width comes before textLength() is read, because it decides where the line breaks.
      line.setLineWidth(label->contentsRect().width());
      const qsizetype from = offset + line.textStart();
      const qsizetype to = from + line.textLength();
      if (start >= from && start < to)
        lineOfStart = lineNumber;
      if (end >= from && end < to)
        lineOfEnd = lineNumber;
      ++lineNumber;
    }
    layout.endLayout();
  }
  EXPECT_EQ(lineOfStart, lineOfEnd) << "the command is broken across lines";
}

TEST(QtMessageBox, OpensOverTheWindow) {
  const qt::Resources resources;
  qt::QtElements elements(layout::formSpec());
  qt::FormWidget widget(layout::formSpec(), resources, elements);
  // Away from the middle of the offscreen platform's 800 x 600 screen.
  widget.move(150, 120);
  widget.show();
  const qt::QtMessageBox boxes(layout::formSpec(), resources, &widget);
  const auto box = boxes.build("网络校时失败，请稍后再尝试！", std::nullopt);
  EXPECT_EQ(box->parentWidget(), &widget);
  box->show();
  QCoreApplication::processEvents();
  const QPoint middle = box->frameGeometry().center();
  // Two pixels of slack absorb the rounding when odd and even sizes are centred on each other.
  EXPECT_LE(std::abs(middle.x() - widget.frameGeometry().center().x()), 2);
  EXPECT_LE(std::abs(middle.y() - widget.frameGeometry().center().y()), 2);
  EXPECT_TRUE(box->isWindow());
  EXPECT_EQ(box->textFormat(), Qt::PlainText) << "a prompt is never read as markup";
}

} // namespace
} // namespace xiaoshi
