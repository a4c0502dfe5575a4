// --help and --version through QCommandLineParser, in the core's Chinese texts.
#include "app/linux/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <string>

#include "window/user_texts.h"

namespace xiaoshi::linux_app {

std::optional<int> answerCommandLine(int argc, const char* const* argv, std::string_view version) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments.append(QString::fromLocal8Bit(argv[i]));

  QCommandLineParser parser;
  // Qt's own options are single-dash words (-reverse, -display): read as one word
  // each, none of them spells -v or -h.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")}, QString());
  parser.addOption(help);
  parser.addOption(showVersion);
  // An argument the parser does not know is an error to it and nothing to the program.
  (void)parser.parse(arguments);

  std::string answer;
  if (parser.isSet(help))
    answer = texts::helpText("xiaoshi", version);
  else if (parser.isSet(showVersion))
    answer = texts::versionText(version);
  else
    return std::nullopt;
  const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

} // namespace xiaoshi::linux_app
