// The window of the label baselines: frameless, the program's size, one label with
// the display line's text in the installed Song face, counted on by a 1 s timer.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace xiaoshi::bench {

class LabelWindow : public QWidget {
public:
  LabelWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_label(this) {
    setFixedSize(325, 73);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(16);
    m_label.setFont(font);
    m_label.setWordWrap(true);
    m_label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label.setGeometry(32, 32, 201, 41);
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    showTime(QStringLiteral("2026-12-18"), 12 * 3600 + 34 * 60 + 56);
  }

  // Shows the date and the time of day in seconds, and counts on from them.
  void showTime(const QString& date, int seconds) {
    m_date = date;
    m_seconds = seconds;
    draw();
    m_timer.start();
  }

private:
  void tick() {
    m_seconds = (m_seconds + 1) % 86400;
    draw();
  }

  void draw() {
    m_label.setText(QStringLiteral("北京时间：%1 %2:%3:%4")
                        .arg(m_date)
                        .arg(m_seconds / 3600, 2, 10, QLatin1Char('0'))
                        .arg(m_seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(m_seconds % 60, 2, 10, QLatin1Char('0')));
  }

  QLabel m_label;
  QTimer m_timer;
  QString m_date;
  int m_seconds = 0;
};

} // namespace xiaoshi::bench
