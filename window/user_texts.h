// Every text the user reads that the program itself writes, in one place.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace xiaoshi::texts {

// The display line: this prefix, then the time, or one of the notes.
inline constexpr std::string_view LinePrefix = "北京时间：";
// A note begins a line of its own under the prefix, as the time does under the date: run on,
// the 201-pixel line would break it between two of its characters.
// Shown instead of a time when the clock has nothing to count from.
inline constexpr std::string_view NoTimeNote = "\n网络时间获取失败";
inline constexpr std::string_view BadTimeNote = "\n时间数据无效";
// While the requests for the time are out.
inline constexpr std::string_view FetchingNote = "\n正在获取网络时间…";

inline constexpr std::string_view CalibrationFailed = "网络校时失败，请稍后再尝试！";
inline constexpr std::string_view ConfirmationTitle = "澜岫提示";
// The service's midnight fell between its date and its time, and which day the time
// belongs to cannot be told.
inline constexpr std::string_view MidnightUnclear =
    "网络时间正跨过午夜，无法确定日期，系统时间未更改。请稍后再试。";
// The answers took so long that the service's second cannot be placed within a second, and the
// computer's clock cannot be read to tell whether a write would bring it closer.
inline constexpr std::string_view ServiceTooSlow =
    "网络响应太慢，无法准确校时，系统时间未更改。请稍后再试。";
// The answers took so long that the service's second cannot be placed within a second, and the
// computer's clock already lies within what they can tell (`bound` either way): a write could
// make it worse.
std::string alreadyAgrees(std::chrono::nanoseconds bound);

// The display line's tip and the description a screen reader reads: how far the shown second
// may be from the service's (`bound`, half the span the service's second began in), and the
// Beijing time the service last answered ("HH:MM:SS"; empty when the fields make no time).
std::string accuracyTip(std::chrono::nanoseconds bound, std::string_view answeredAt);
// The same before the service has given a time the clock counts from.
inline constexpr std::string_view NoAnswerTip = "尚未取得网络时间";
// A bound as these texts give it, rounded up: "3 毫秒", "510 毫秒", "1.6 秒", "12 秒".
std::string boundText(std::chrono::nanoseconds bound);

// What the user sees when a handler ends with an error the core gave no prompt.
inline constexpr std::string_view GenericFailure = "操作失败";
inline constexpr std::string_view OverflowFailure = "溢出";

// What a screen reader calls the window's buttons (the link reads its own caption).
inline constexpr std::string_view CalibrateButtonName = "校对时间";
inline constexpr std::string_view MinimiseButtonName = "最小化到通知区域";
inline constexpr std::string_view CloseButtonName = "关闭";
// What their default actions are called: a button is pressed, a link jumps.
inline constexpr std::string_view PressAction = "按下";
inline constexpr std::string_view JumpAction = "跳转";
// The tips of the window's buttons and link: the buttons' names, and where the link goes.
inline constexpr std::string_view CalibrateTip = CalibrateButtonName;
inline constexpr std::string_view MinimiseTip = MinimiseButtonName;
inline constexpr std::string_view CloseTip = CloseButtonName;
inline constexpr std::string_view HomePageTip = "访问主页";

// The tray icon's menu.
inline constexpr std::string_view TrayMenuShow = "显示窗口";
inline constexpr std::string_view TrayMenuQuit = "退出";

// A second start found the first, which did not answer its request to show its window.
inline constexpr std::string_view FirstInstanceSilent =
    "澜岫时间校对器已在运行，但没有应答显示窗口的请求。";
// The runtime directory takes neither the lock nor the socket that keep the program to one
// window: this start runs without knowing whether another does.
inline constexpr std::string_view SingleInstanceOff =
    "无法在运行时目录中建立单实例检查，本次启动不检查程序是否已在运行。";

// The answers to --version and --help: the program's name and version and its two
// built-in settings; --help lists the options too.
std::string versionText(std::string_view version);
std::string helpText(std::string_view program, std::string_view version);
// What an argument the program does not know gets on standard error: which one, and the usage.
std::string unknownArgument(std::string_view program, std::string_view argument);
// The Windows program's usage, and its answer to an argument it does not know.
std::string windowsUsage(std::string_view program);
std::string windowsUnknownArgument(std::string_view program, std::string_view argument);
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

// The service's time lies before the earliest date the program believes, fixed when it was
// built: the time served and that date, both Beijing time.
std::string beforeEarliestDate(std::string_view network, std::string_view earliest);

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
