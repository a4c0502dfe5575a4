// Leaving the program on Qt: the addresses the browser is never given, and a browser opener
// that fails after it started.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "backends/linux/iconv_codec.h"
#include "backends/qt/process.h"
#include "backends/qt/resources.h"
#include "backends/qt/tray.h"
#include "tests/backends/qt/event_loop_fixture.h"

namespace xiaoshi {
namespace {

using test::spinUntil;

// Addresses the browser is never given; none of them opens anything.
class RefusedAddresses : public testing::TestWithParam<const char*> {};

TEST_P(RefusedAddresses, AreErrors) {
  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  qt::QtProcess process(tray);
  const Status opened = process.openInBrowser(GetParam());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind, ErrorKind::Failed);
  EXPECT_EQ(opened.error().message, "invalid web address");
}

INSTANTIATE_TEST_SUITE_P(Addresses, RefusedAddresses,
                         testing::Values("", "ftp://example.com/", "file:///etc/passwd",
                                         "javascript:alert(1)", "example.com",
                                         "http://exa mple.com/", "https://[::1/"));

// An opener on PATH that exits with STATUS: what the program is told afterwards.
std::vector<std::string> lateFailures(int status) {
  QTemporaryDir bin;
  EXPECT_TRUE(bin.isValid());
  const QString ran = QDir(bin.path()).filePath(QStringLiteral("ran"));
  QFile opener(QDir(bin.path()).filePath(QStringLiteral("xdg-open")));
  EXPECT_TRUE(opener.open(QIODevice::WriteOnly));
  opener.write(QStringLiteral("#!/bin/sh\n: >'%1'\nexit %2\n").arg(ran).arg(status).toUtf8());
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);

  qt::Resources resources;
  IconvCodec codec;
  qt::QtTray tray(codec, resources);
  qt::QtProcess process(tray);
  std::vector<std::string> failures;
  process.onOpenFailed([&](std::string_view address) { failures.emplace_back(address); });
  EXPECT_TRUE(process.openInBrowser("http://example.com/"));
  EXPECT_TRUE(spinUntil([&] { return QFile::exists(ran); })) << "the opener did not run";
  // Its end reaches the event loop a moment after it ran.
  QElapsedTimer settle;
  settle.start();
  spinUntil([&] { return !failures.empty() || settle.elapsed() > 500; });
  qputenv("PATH", path);
  return failures;
}

TEST(BrowserOpener, AFailureAfterTheStartIsToldWithTheAddress) {
  EXPECT_EQ(lateFailures(3), (std::vector<std::string>{"http://example.com/"}));
}

TEST(BrowserOpener, AnOpenerThatSucceedsTellsNothing) {
  EXPECT_EQ(lateFailures(0), std::vector<std::string>{});
}

} // namespace
} // namespace xiaoshi
