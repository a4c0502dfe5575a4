// The texts the user reads.
#include "window/user_texts.h"

#include <algorithm>

#include "window/utf8.h"
#include "xiaoshi/settings.h"

namespace xiaoshi::texts {

namespace {

// A display's name comes from the environment: only its first printable ASCII
// characters are shown, anything else as "?", so no byte can garble the line.
std::string shownName(std::string_view name) {
  constexpr std::size_t Longest = 64;
  std::string shown;
  // A space fails the test too, so "a b" is shown as "a?b". Bytes from 0x80 up fail whether char
  // is signed (they are negative) or unsigned (they exceed 0x7e).
  for (char c : name.substr(0, Longest))
    shown += c > ' ' && c < 0x7f ? c : '?';
  if (name.size() > Longest)
    shown += "…";
  return shown;
}

std::string settingsLines(std::string_view indent) {
  return std::string(indent) + "时间服务：" + settings::TimeServiceBase + "\n" +
         std::string(indent) + "主页：" + settings::HomePageAddress + "\n";
}

std::string usageLine(std::string_view program) {
  return "用法：" + std::string(program) + " [选项]\n";
}

std::string optionLines() {
  return "选项：\n"
         "  -h, --help     显示本帮助后退出\n"
         "  -v, --version  显示版本后退出\n"
         "  --tray         启动时隐藏在通知区域（还没有通知区域时照常显示窗口）\n";
}

// An argument as typed, its first characters only; control characters are shown as "?" and
// bytes that are no UTF-8 as U+FFFD, so none can garble the line.
std::string shownArgument(std::string_view argument) {
  // Counted in decoded characters, so the cut can't fall inside a UTF-8 sequence.
  constexpr std::size_t Longest = 64;
  const std::u32string characters = decodeUtf8(argument);
  std::string shown;
  for (std::size_t i = 0; i < characters.size() && i < Longest; ++i) {
    const char32_t c = characters[i];
    // Covers the C0 controls, DEL and the C1 controls 0x80 to 0x9f, which a terminal might act on.
    appendUtf8(shown, c < U' ' || (c >= 0x7f && c < 0xa0) ? U'?' : c);
  }
  if (characters.size() > Longest)
    shown += "…";
  return shown;
}

} // namespace

std::string versionText(std::string_view version) {
  return "澜岫时间校对器（xiaoshi）" + std::string(version) + "\n" + settingsLines("");
}

std::string helpText(std::string_view program, std::string_view version) {
  return usageLine(program) + "澜岫时间校对器 " + std::string(version) +
         "：显示网络时间，并据此校准计算机的时钟。\n\n" + optionLines() +
         "\n"
         "Qt 的选项（如 -display、-platform）交给 Qt；其他参数都是错误。程序不读取任何配置。\n\n"
         "内置设置：\n" +
         settingsLines("  ");
}

std::string unknownArgument(std::string_view program, std::string_view argument) {
  return std::string(program) + "：不认识的参数 “" + shownArgument(argument) + "”\n" +
         usageLine(program) + "\n" + optionLines();
}

std::string windowsUsage(std::string_view program) {
  return "用法：" + std::string(program) +
         " [/tray]\n\n"
         "  /tray  启动时隐藏在通知区域（还没有通知区域时照常显示窗口）\n";
}

std::string windowsUnknownArgument(std::string_view program, std::string_view argument) {
  return std::string(program) + "：不认识的参数 “" + shownArgument(argument) + "”\n" +
         windowsUsage(program);
}

// The X display is looked at first: the Wayland name matters only when that one is empty. Both
// names pass through shownName before they reach the message.
std::string noDisplay(std::string_view display, std::string_view waylandDisplay) {
  if (!display.empty())
    return "澜岫时间校对器无法打开窗口：连接不上显示 “" + shownName(display) + "”。";
  if (!waylandDisplay.empty())
    return "澜岫时间校对器无法打开窗口：Wayland 显示 “" + shownName(waylandDisplay) +
           "” 旁没有 XWayland（未设置 DISPLAY）。";
  return "澜岫时间校对器无法打开窗口：没有显示（未设置 DISPLAY）。";
}

std::string confirmation(std::string_view date, std::string_view time) {
  return "网络时间：" + std::string(date) + " " + std::string(time) + "现在已经校准！";
}

std::string largeCorrection(std::string_view computer, std::string_view network,
                            std::int64_t networkLaterMinutes) {
  // The sign only chooses between "快了" and "慢了"; the size is split without it. For -1565 the
  // computer is ahead by 1565 minutes: 1565 / 1440 is 1 day, the remaining 125 minutes hold 2
  // hours, and 1565 % 60 leaves 5 minutes.
  const std::int64_t minutes = networkLaterMinutes < 0 ? -networkLaterMinutes : networkLaterMinutes;
  const std::string apart = std::to_string(minutes / 1440) + "天" +
                            std::to_string(minutes % 1440 / 60) + "小时" +
                            std::to_string(minutes % 60) + "分钟";
  return "本机时间与网络时间相差超过15小时。\n本机时间：" + std::string(computer) + "\n网络时间：" +
         std::string(network) + "\n本机时钟" + (networkLaterMinutes < 0 ? "快了" : "慢了") + apart +
         "（均为北京时间）。\n" + "是否按网络时间校准本机时钟？";
}

std::string beforeEarliestDate(std::string_view network, std::string_view earliest) {
  return "网络时间早于本程序可信的最早日期，系统时间未更改。\n网络时间：" + std::string(network) +
         "\n最早日期：" + std::string(earliest);
}

// The views returned refer to string literals, so they stay valid for the whole run. Every text
// except the one for NoAnswer states that the clock is unchanged, the default included, so a new
// kind with an uncertain outcome needs a case of its own.
std::string_view clockRefusal(ErrorKind kind) {
  switch (kind) {
  case ErrorKind::Denied:
    return "没有设置系统时间的权限，系统时间未更改。";
  case ErrorKind::Busy:
    // The command on a line of its own, so no box breaks it where a user would type it.
    return "系统已开启自动时间同步，系统时间未更改。\n请先关闭自动同步（timedatectl set-ntp "
           "false）。";
  case ErrorKind::Unavailable:
    return "系统时间服务不可用，系统时间未更改。";
  case ErrorKind::NoAnswer:
    // The call reached the service, which may still act on it.
    return "系统时间服务未应答，无法确认系统时间是否已更改。";
  case ErrorKind::StillWaiting:
    return "系统时间服务正忙于上一次请求，系统时间未更改。请稍后再试。";
  default:
    return "设置系统时间失败，系统时间未更改。";
  }
}

std::string boundText(std::chrono::nanoseconds bound) {
  // Two figures at most, rounded up: the text says "no more than", so it must never say less.
  const std::int64_t nanos = std::max<std::int64_t>(bound.count(), 1);
  // Every division here adds the divisor less one first, which rounds up: 2000001 ns gives 3 ms. A
  // zero or negative bound was raised to 1 ns above and so reads as 1 ms.
  const std::int64_t ms = (nanos + 999999) / 1000000;
  if (ms < 100)
    return std::to_string(ms) + " 毫秒";
  // Rounded up to the next ten: 503 gives 510.
  if (ms < 1000)
    return std::to_string((ms + 9) / 10 * 10) + " 毫秒";
  // Tenths of a second, kept in integers: 1501 ms gives 16, shown as 1.6. From 9901 ms the tenths
  // reach 100 and the text changes to whole seconds, here 10.
  const std::int64_t tenths = (ms + 99) / 100;
  if (tenths < 100)
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " 秒";
  return std::to_string((ms + 999) / 1000) + " 秒";
}

// Without an answer time the bracketed part is dropped and only the bound is told.
std::string accuracyTip(std::chrono::nanoseconds bound, std::string_view answeredAt) {
  std::string tip = "与网络时间相差不超过 " + boundText(bound);
  if (!answeredAt.empty())
    tip += "（" + std::string(answeredAt) + " 对时）";
  return tip;
}

std::string alreadyAgrees(std::chrono::nanoseconds bound) {
  return "本机时间已与网络时间一致（网络响应太慢，只能确定两者相差不超过 " + boundText(bound) +
         "），系统时间未更改。";
}

std::string noBrowser(std::string_view address) {
  return "无法打开浏览器，请手动访问 " + std::string(address);
}

// Replaces any prompt the error already had and keeps its kind. An empty prompt makes promptOf
// fall back to the text for the kind.
Error withPrompt(Error error, std::string prompt) {
  error.prompt = std::move(prompt);
  return error;
}

// The view may point into the error's own prompt, so it must not be used after the error is
// destroyed or its prompt changed; don't keep the result of a call on a temporary.
std::string_view promptOf(const Error& error) {
  if (!error.prompt.empty())
    return error.prompt;
  return error.kind == ErrorKind::Overflow ? OverflowFailure : GenericFailure;
}

} // namespace xiaoshi::texts
