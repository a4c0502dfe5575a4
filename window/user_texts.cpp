// The texts the user reads.
#include "window/user_texts.h"

namespace xiaoshi::texts {

std::string confirmation(std::string_view date, std::string_view time) {
  return "网络时间：" + std::string(date) + " " + std::string(time) + "现在已经校准！";
}

std::string_view clockRefusal(ErrorKind kind) {
  switch (kind) {
  case ErrorKind::Denied:
    return "没有设置系统时间的权限，系统时间未更改。";
  case ErrorKind::Busy:
    return "系统已开启自动时间同步，系统时间未更改。请先关闭自动同步（timedatectl set-ntp "
           "false）。";
  case ErrorKind::Unavailable:
    return "系统时间服务不可用，系统时间未更改。";
  case ErrorKind::NoAnswer:
    // The call reached the service, which may still act on it.
    return "系统时间服务未应答，无法确认系统时间是否已更改。";
  default:
    return "设置系统时间失败，系统时间未更改。";
  }
}

std::string noBrowser(std::string_view address) {
  return "无法打开浏览器，请手动访问 " + std::string(address);
}

Error withPrompt(Error error, std::string prompt) {
  error.prompt = std::move(prompt);
  return error;
}

std::string_view promptOf(const Error& error) {
  if (!error.prompt.empty())
    return error.prompt;
  return error.kind == ErrorKind::Overflow ? OverflowFailure : GenericFailure;
}

} // namespace xiaoshi::texts
