// The label window that, once shown, asks the time service for the date and the
// time with two Qt Network GETs, one after the other, and counts on from the answer.
//
//   xiaoshi_baseline_network [BASE]   BASE defaults to http://127.0.0.1:8053
#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "label_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString base =
      argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("http://127.0.0.1:8053");
  xiaoshi::bench::LabelWindow window;
  window.show();

  QNetworkAccessManager network;
  const auto get = [&network, &base](const char* path, std::function<void(QString)> then) {
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(base + QLatin1String(path))));
    QObject::connect(reply, &QNetworkReply::finished, [reply, then] {
      reply->deleteLater();
      then(QString::fromUtf8(reply->readAll()).trimmed());
    });
  };
  QTimer::singleShot(0, [&] {
    get("/time/date.asp", [&](QString date) {
      get("/time/time.asp", [&window, date](QString time) {
        const QStringList parts = time.split(QLatin1Char(':'));
        int seconds = 0;
        for (const QString& part : parts)
          seconds = seconds * 60 + part.toInt();
        window.showTime(date, seconds % 86400);
      });
    });
  });
  return QApplication::exec();
}
