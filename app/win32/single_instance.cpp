// The named mutex that keeps the program to one window, and the request to the first one.
#include "app/win32/single_instance.h"

#include <string>

#include "backends/win32/cp936_codec.h"
#include "backends/win32/form_window.h"
#include "window/user_texts.h"

namespace xiaoshi::win32_app {

namespace {

// In the session's own namespace, named after the desktop id as on Linux.
constexpr wchar_t MutexName[] = L"Local\\com.example.lanxiu.xiaoshi";
// How long a later start waits for the first: to come up, or to answer.
constexpr DWORD AnswerMs = 5000;

} // namespace

SingleInstance::SingleInstance() {
  m_mutex = CreateMutexW(nullptr, FALSE, MutexName);
  m_first = m_mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
  if (m_mutex != nullptr)
    CloseHandle(m_mutex);
}

int SingleInstance::askFirstToShow(std::string_view title) const {
  // The first may hold the mutex and not yet have its window.
  const DWORD start = GetTickCount();
  HWND first = nullptr;
  while ((first = win32::FormWindow::findRunning()) == nullptr && GetTickCount() - start < AnswerMs)
    Sleep(50);
  DWORD_PTR answer = 0;
  if (first != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(first, &process);
    // This start was the user's act, so it may hand the right to the foreground on.
    AllowSetForegroundWindow(process);
    if (SendMessageTimeoutW(first, win32::FormWindow::showRequest(), 0, 0, SMTO_ABORTIFHUNG,
                            AnswerMs, &answer) != 0 &&
        answer == 1)
      return 0;
  }
  const std::wstring text = win32::wideOf(texts::FirstInstanceSilent);
  MessageBoxW(nullptr, text.c_str(), win32::wideOf(title).c_str(), MB_OK | MB_ICONERROR);
  return 1;
}

} // namespace xiaoshi::win32_app
