// Every text the user reads that the program itself writes, in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi::texts {

// The display line: this prefix, then the time, or one of the notes.
inline constexpr std::string_view LinePrefix = "北京时间：";
// Shown instead of a time when the clock has nothing to count from.
inline constexpr std::string_view NoTimeNote = "网络时间获取失败";
inline constexpr std::string_view BadTimeNote = "时间数据无效";
// While the requests for the time are out.
inline constexpr std::string_view FetchingNote = "正在获取网络时间…";

inline constexpr std::string_view CalibrationFailed = "网络校时失败，请稍后再尝试！";
inline constexpr std::string_view ConfirmationTitle = "澜岫提示";
// The service's midnight fell between its date and its time, and which day the time
// belongs to cannot be told.
inline constexpr std::string_view MidnightUnclear =
    "网络时间正跨过午夜，无法确定日期，系统时间未更改。请稍后再试。";
// The answers took so long that the service's second cannot be placed within a second.
inline constexpr std::string_view ServiceTooSlow =
    "网络响应太慢，无法准确校时，系统时间未更改。请稍后再试。";

// What the user sees when a handler ends with an error the core gave no prompt.
inline constexpr std::string_view GenericFailure = "操作失败";
inline constexpr std::string_view OverflowFailure = "溢出";

// The tray icon's menu.
inline constexpr std::string_view TrayMenuShow = "显示窗口";
inline constexpr std::string_view TrayMenuQuit = "退出";

// A second start found the first, which did not answer its request to show its window.
inline constexpr std::string_view FirstInstanceSilent =
    "澜岫时间校对器已在运行，但没有应答显示窗口的请求。";

// The answers to --version and --help: the program's name and version and its two
// built-in settings.
std::string versionText(std::string_view version);
std::string helpText(std::string_view program, std::string_view version);
// No window can be opened: the X display named (empty when unset) and the Wayland
// display, if any, that has no X server beside it.
std::string noDisplay(std::string_view display, std::string_view waylandDisplay);

// Asked before the clock is moved by more than 15 hours.
inline constexpr std::string_view LargeCorrectionTitle = "校时确认";
inline constexpr std::string_view LargeCorrectionYes = "校准";
inline constexpr std::string_view LargeCorrectionNo = "取消";
// The computer's time and the network's, both Beijing time, and how many minutes the
// network's is later (negative: earlier).
std::string largeCorrection(std::string_view computer, std::string_view network,
                            std::int64_t networkLaterMinutes);

// The confirmation after the clock was set.
std::string confirmation(std::string_view date, std::string_view time);
// Why the system clock was left as it was.
std::string_view clockRefusal(ErrorKind kind);
// The link could not be opened: the address to type instead.
std::string noBrowser(std::string_view address);

// The error with the core's prompt for the user.
Error withPrompt(Error error, std::string prompt);
// What the user is told of an error: its prompt, or the text of its kind.
std::string_view promptOf(const Error& error);

} // namespace xiaoshi::texts
