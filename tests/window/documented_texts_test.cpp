// The texts a user may need explained are explained: every box, display-line note and
// standard-error line of window/user_texts has its row in README.md's troubleshooting table
// and its entry in the manual page's DIAGNOSTICS, and every text that file declares is either
// such a message or one of the labels named here.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "window/user_texts.h"

namespace xiaoshi {
namespace {

// What a function of window/user_texts is given where the text holds a value (a time, an
// address, a display's name): in the documents any example, or "…", stands there.
constexpr std::string_view Value = "<value>";

struct ShownText {
  std::string_view declared; // its name in window/user_texts.h
  std::string text;
};

// `text` with each `from` in it turned to the value's place.
std::string withValue(std::string text, std::string_view from) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + Value.size()))
    text.replace(at, from.size(), Value);
  return text;
}

// Every message the program shows: in a box, as a note on the display line, on standard error.
std::vector<ShownText> shownTexts() {
  const std::string value(Value);
  const std::chrono::nanoseconds bound = std::chrono::milliseconds(1600);
  std::vector<ShownText> shown = {
      {"NoTimeNote", std::string(texts::NoTimeNote)},
      {"BadTimeNote", std::string(texts::BadTimeNote)},
      {"FetchingNote", std::string(texts::FetchingNote)},
      {"CalibrationFailed", std::string(texts::CalibrationFailed)},
      {"MidnightUnclear", std::string(texts::MidnightUnclear)},
      {"ServiceTooSlow", std::string(texts::ServiceTooSlow)},
      {"alreadyAgrees", withValue(texts::alreadyAgrees(bound), texts::boundText(bound))},
      {"GenericFailure", std::string(texts::GenericFailure)},
      {"OverflowFailure", std::string(texts::OverflowFailure)},
      {"FirstInstanceSilent", std::string(texts::FirstInstanceSilent)},
      {"SingleInstanceOff", std::string(texts::SingleInstanceOff)},
      {"noDisplay", texts::noDisplay(value, "")},
      {"noDisplay", texts::noDisplay("", value)},
      {"noDisplay", texts::noDisplay("", "")},
      {"largeCorrection", texts::largeCorrection(value, value, 1000)},
      {"confirmation", texts::confirmation(value, value)},
      {"noBrowser", texts::noBrowser(value)},
      {"beforeEarliestDate", texts::beforeEarliestDate(value, value)},
      {"unknownArgument", texts::unknownArgument("xiaoshi", value)},
      {"windowsUnknownArgument", texts::windowsUnknownArgument("xiaoshi.exe", value)},
  };
  // Each refusal's own text, and the one the other kinds share.
  for (int kind = 0; kind <= static_cast<int>(ErrorKind::StillWaiting); ++kind) {
    const std::string refusal(texts::clockRefusal(static_cast<ErrorKind>(kind)));
    const bool known = std::any_of(shown.begin(), shown.end(),
                                   [&](const ShownText& text) { return text.text == refusal; });
    if (!known)
      shown.push_back({"clockRefusal", refusal});
  }
  return shown;
}

// What window/user_texts.h declares that is no message: what the user works with (the
// buttons' and the link's names, tips and actions, the tray menu, the boxes' titles and
// buttons), the prefix the time follows, the display line's tip (how sure the shown second is,
// and the bound it and a message give), the answers to --help and --version, the Windows
// program's usage (shown only after the refused argument's line), and the helpers that carry
// a prompt.
const std::set<std::string, std::less<>> Labels = {
    "LinePrefix",         "ConfirmationTitle",    "CalibrateButtonName",
    "MinimiseButtonName", "CloseButtonName",      "PressAction",
    "JumpAction",         "CalibrateTip",         "MinimiseTip",
    "CloseTip",           "HomePageTip",          "TrayMenuShow",
    "TrayMenuQuit",       "LargeCorrectionTitle", "LargeCorrectionYes",
    "LargeCorrectionNo",  "versionText",          "helpText",
    "windowsUsage",       "withPrompt",           "promptOf",
    "accuracyTip",        "NoAnswerTip",          "boundText",
};

std::string contentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// The names window/user_texts.h gives its texts: its string constants and the functions that
// write one, each declared on a line that starts with its type.
std::set<std::string> declaredNames() {
  std::set<std::string> names;
  for (const std::string& line : linesOf(contentsOf(XIAOSHI_SOURCE_DIR "/window/user_texts.h"))) {
    for (const std::string_view start :
         {"inline constexpr std::string_view ", "std::string ", "std::string_view ", "Error "}) {
      if (!line.starts_with(start))
        continue;
      const std::string rest = line.substr(start.size());
      const std::size_t end = rest.find_first_of(" =(;");
      names.insert(rest.substr(0, end));
      break;
    }
  }
  return names;
}

// The first cell of each row of README.md's troubleshooting table.
std::vector<std::string> troubleshootingRows() {
  const std::string readme = contentsOf(XIAOSHI_SOURCE_DIR "/README.md");
  const std::size_t section = readme.find("\n## Troubleshooting\n");
  EXPECT_NE(section, std::string::npos) << "README.md has no Troubleshooting section";
  std::vector<std::string> rows;
  bool inTable = false;
  for (const std::string& line : linesOf(readme.substr(section + 1))) {
    if (!line.starts_with('|')) {
      if (inTable)
        break;
      continue;
    }
    inTable = true;
    rows.push_back(line.substr(1, line.find('|', 1) - 1));
  }
  // The first two are the heading and the line under it.
  EXPECT_GT(rows.size(), 2u) << "README.md's Troubleshooting section has no table";
  rows.erase(rows.begin(), rows.begin() + std::min<std::size_t>(2, rows.size()));
  return rows;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The lines of the manual page's DIAGNOSTICS as they read, without the roff escapes.
std::vector<std::string> diagnosticsLines() {
  const std::string page = contentsOf(XIAOSHI_SOURCE_DIR "/packaging/xiaoshi.1");
  const std::size_t section = page.find("\n.SH DIAGNOSTICS\n");
  EXPECT_NE(section, std::string::npos) << "the manual page has no DIAGNOSTICS section";
  const std::size_t next = page.find("\n.SH ", section + 1);
  std::string text = page.substr(section, next - section);
  replaceAll(text, "\\-", "-");
  replaceAll(text, "\\(lq", "“");
  replaceAll(text, "\\(rq", "”");
  replaceAll(text, "\\&", "");
  return linesOf(text);
}

// The first line of a text as the document must hold it: the parts between its values.
std::vector<std::string> partsOf(std::string_view text) {
  while (text.starts_with('\n'))
    text.remove_prefix(1);
  const std::string_view first = text.substr(0, text.find('\n'));
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = first.find(Value); at != std::string_view::npos;
       at = first.find(Value, from)) {
    parts.emplace_back(first.substr(from, at - from));
    from = at + Value.size();
  }
  parts.emplace_back(first.substr(from));
  return parts;
}

// Whether a line holds the parts in order, something in the place of each value.
bool holds(std::string_view line, const std::vector<std::string>& parts) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      ++from; // a value is never empty
    const std::size_t at = i == 0 ? line.find(parts[i]) : line.find(parts[i], from);
    if (at == std::string_view::npos)
      return false;
    from = at + parts[i].size();
  }
  return true;
}

std::string shownForm(const std::vector<std::string>& parts) {
  std::string form = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i)
    form += "…" + parts[i];
  return form;
}

TEST(DocumentedTexts, EveryDeclaredTextIsAMessageOrALabel) {
  std::set<std::string> classified(Labels.begin(), Labels.end());
  for (const ShownText& shown : shownTexts())
    classified.insert(std::string(shown.declared));
  const std::set<std::string> declared = declaredNames();
  for (const std::string& name : declared) {
    EXPECT_TRUE(classified.contains(name))
        << "window/user_texts.h declares " << name
        << ": a text shown in a box, as a note or on standard error goes in shownTexts() here "
           "and gets its row in README.md's troubleshooting table and its entry in the manual "
           "page's DIAGNOSTICS; any other text goes in Labels";
  }
  for (const std::string& name : classified)
    EXPECT_TRUE(declared.contains(name)) << name << " is no longer in window/user_texts.h";
}

TEST(DocumentedTexts, EveryMessageIsExplainedInBothDocuments) {
  struct Document {
    std::string_view name;
    std::vector<std::string> lines;
  };
  const Document documents[] = {
      {"README.md's troubleshooting table", troubleshootingRows()},
      {"the manual page's DIAGNOSTICS", diagnosticsLines()},
  };
  for (const Document& document : documents) {
    for (const ShownText& shown : shownTexts()) {
      const std::vector<std::string> parts = partsOf(shown.text);
      const bool found = std::any_of(document.lines.begin(), document.lines.end(),
                                     [&](const std::string& line) { return holds(line, parts); });
      EXPECT_TRUE(found) << document.name << " has nothing for " << shown.declared << ": "
                         << shownForm(parts);
    }
  }
}

} // namespace
} // namespace xiaoshi
