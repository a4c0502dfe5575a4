// The command line through QCommandLineParser, answered in the core's Chinese texts.
#include "app/linux/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "window/user_texts.h"

namespace xiaoshi::linux_app {

namespace {

// The options QApplication takes for itself (Qt 6's QGuiApplication, QApplication and the
// X11 platform), with a value or without. They are Qt's to read; the program only lets them by.
constexpr const char* QtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                              "platformtheme",   "plugin",
                                              "qwindowgeometry", "geometry",
                                              "qwindowicon",     "icon",
                                              "qwindowtitle",    "title",
                                              "session",         "style",
                                              "stylesheet",      "qmljsdebugger",
                                              "display",         "name",
                                              "visual"};
constexpr const char* QtFlags[] = {"reverse", "testability", "widgetcount", "nograb", "dograb"};

// Whether NAME is one of NAMES.
template <std::size_t N> bool among(const QString& name, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](const char* known) { return name == QLatin1String(known); });
}

// The argument as typed that the parser refused, found as the parser reads them: an option
// it does not know, a value where it takes none, one it lacks, or a word that is no option.
std::string refusedArgument(const QStringList& arguments) {
  constexpr const char* OwnFlags[] = {"h", "help", "v", "version", "tray"};
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--"))
      return i + 1 < arguments.size() ? arguments[i + 1].toStdString() : std::string();
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
      return argument.toStdString();
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const bool hasValue = name.contains(QLatin1Char('='));
    name = name.section(QLatin1Char('='), 0, 0);
    if (among(name, QtOptionsWithValue)) {
      if (!hasValue && ++i == arguments.size())
        return argument.toStdString();
    } else if (hasValue || !(among(name, OwnFlags) || among(name, QtFlags))) {
      return argument.toStdString();
    }
  }
  return {};
}

// Writes TEXT whole to STREAM; the status the program ends with.
int answer(std::FILE* stream, const std::string& text, int status) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written ? status : 1;
}

} // namespace

CommandLine readCommandLine(int argc, const char* const* argv, std::string_view version) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments.append(QString::fromLocal8Bit(argv[i]));

  QCommandLineParser parser;
  // Qt's own options are single-dash words (-reverse, -display): read as one word each,
  // none of them spells -v or -h.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")}, QString());
  const QCommandLineOption tray(QStringLiteral("tray"), QString());
  parser.addOption(help);
  parser.addOption(showVersion);
  parser.addOption(tray);
  for (const char* name : QtOptionsWithValue)
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("v")));
  for (const char* name : QtFlags)
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString()));

  const std::string program = "xiaoshi";
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty())
    return {answer(stderr, texts::unknownArgument(program, refusedArgument(arguments)), 2)};
  if (parser.isSet(help))
    return {answer(stdout, texts::helpText(program, version), 0)};
  if (parser.isSet(showVersion))
    return {answer(stdout, texts::versionText(version), 0)};
  return {std::nullopt, parser.isSet(tray)};
}

} // namespace xiaoshi::linux_app
