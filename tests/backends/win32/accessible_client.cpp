// A screen reader's view of the running program, for the tests under Wine: finds its window,
// asks it for its IAccessible and reads or works the drawn elements, or posts it keys.
//
//   accessible_client tree ADDRESS    the children's roles, names, states and values (the display
//                                     line's text, the link's address)
//   accessible_client press NAME      the default action of the child named NAME
//   accessible_client keys KEYS...    posts each key (tab, return, space, escape) to the window;
//                                     then prints the name of the child with the focus
//   accessible_client events MS KEYS... posts the keys, then listens MS milliseconds to the
//                                     window's events: prints "names N focus C1 C2 ..." (how
//                                     often the display line's name changed, the focused children)
//   accessible_client away MS         shows a window of its own at (600, 600) that takes the
//                                     keyboard, for MS milliseconds
//   accessible_client busy            prints 1 while the window says it is busy, else 0
//   accessible_client states N MS     listens until the window has said N times that its own
//                                     state changed, or MS milliseconds: prints how often it did
// Failures go to standard error; the exit status is 0 only when every check held.
#include <windows.h>

#include <oleacc.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client_text.h"

namespace {

int failures = 0;

void fail(const std::wstring& text) {
  std::fprintf(stderr, "FAIL: %s\n", utf8Of(text).c_str());
  ++failures;
}

VARIANT child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

std::wstring take(BSTR text) {
  std::wstring result = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return result;
}

std::wstring nameOf(IAccessible* accessible, LONG id) {
  BSTR name = nullptr;
  if (FAILED(accessible->get_accName(child(id), &name)))
    return L"<no name>";
  return take(name);
}

LONG longOf(IAccessible* accessible,
            HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), LONG id) {
  VARIANT value;
  VariantInit(&value);
  if (FAILED((accessible->*get)(child(id), &value)) || value.vt != VT_I4)
    return -1;
  return value.lVal;
}

HWND programWindow() {
  for (int i = 0; i < 200; ++i) {
    if (HWND window = FindWindowW(L"XiaoshiFormTime", nullptr))
      return window;
    Sleep(100);
  }
  return nullptr;
}

// The child numbers AccessibleChildren hands out; simple elements come as VT_I4.
std::vector<LONG> childrenOf(IAccessible* accessible) {
  LONG count = 0;
  if (FAILED(accessible->get_accChildCount(&count)) || count <= 0)
    return {};
  std::vector<VARIANT> found(static_cast<std::size_t>(count));
  LONG obtained = 0;
  std::vector<LONG> result;
  if (FAILED(AccessibleChildren(accessible, 0, count, found.data(), &obtained))) {
    fail(L"AccessibleChildren failed");
    return {};
  }
  for (LONG i = 0; i < obtained; ++i) {
    if (found[static_cast<std::size_t>(i)].vt == VT_I4)
      result.push_back(found[static_cast<std::size_t>(i)].lVal);
    else
      fail(L"a child is not a simple element");
    VariantClear(&found[static_cast<std::size_t>(i)]);
  }
  return result;
}

void checkTree(IAccessible* accessible, const std::wstring& address) {
  if (nameOf(accessible, CHILDID_SELF) != L"澜岫时间校对器")
    fail(L"the window is named " + nameOf(accessible, CHILDID_SELF));
  if (longOf(accessible, &IAccessible::get_accRole, CHILDID_SELF) != ROLE_SYSTEM_CLIENT)
    fail(L"the window's client area has another role");
  struct Expected {
    LONG role;
    const wchar_t* name; // null: any
    const wchar_t* action;
  };
  const Expected expected[] = {
      {ROLE_SYSTEM_STATICTEXT, nullptr, nullptr},
      {ROLE_SYSTEM_PUSHBUTTON, L"校对时间", L"按下"},
      {ROLE_SYSTEM_LINK, L"推荐", L"跳转"},
      {ROLE_SYSTEM_PUSHBUTTON, L"最小化到通知区域", L"按下"},
      {ROLE_SYSTEM_PUSHBUTTON, L"关闭", L"按下"},
  };
  const std::vector<LONG> children = childrenOf(accessible);
  if (children.size() != std::size(expected)) {
    fail(L"the window has " + std::to_wstring(children.size()) + L" children");
    return;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    const LONG id = children[i];
    const std::wstring name = nameOf(accessible, id);
    if (longOf(accessible, &IAccessible::get_accRole, id) != expected[i].role)
      fail(name + L" has the wrong role");
    if (expected[i].name && name != expected[i].name)
      fail(L"child " + std::to_wstring(id) + L" is named " + name);
    if (!expected[i].name && name.rfind(L"北京时间：", 0) != 0)
      fail(L"the display line reads " + name);
    BSTR action = nullptr;
    accessible->get_accDefaultAction(child(id), &action);
    const std::wstring actionName = take(action);
    if (actionName != (expected[i].action ? expected[i].action : L""))
      fail(name + L"'s default action is " + actionName);
    const LONG state = longOf(accessible, &IAccessible::get_accState, id);
    if (expected[i].action && (state & STATE_SYSTEM_FOCUSABLE) == 0)
      fail(name + L" is not focusable");
    LONG x = 0, y = 0, w = 0, h = 0;
    if (FAILED(accessible->accLocation(&x, &y, &w, &h, child(id))) || w <= 0 || h <= 0)
      fail(name + L" has no place on the screen");
    // Where it is on the screen, the hit test finds it.
    VARIANT hit;
    VariantInit(&hit);
    if (FAILED(accessible->accHitTest(x + w / 2, y + h / 2, &hit)) || hit.vt != VT_I4 ||
        hit.lVal != id)
      fail(name + L" is not found at its own place");
  }
  BSTR value = nullptr;
  accessible->get_accValue(child(children[2]), &value);
  const std::wstring link = take(value);
  if (link != address)
    fail(L"the link leads to " + link);
  // The display line's value is its text, as its name reads it.
  BSTR lineValue = nullptr;
  accessible->get_accValue(child(children[0]), &lineValue);
  const std::wstring lineText = take(lineValue);
  if (lineText.rfind(L"北京时间：", 0) != 0 ||
      lineText.size() != nameOf(accessible, children[0]).size())
    fail(L"the display line's value is " + lineText);
  // Nothing past the last child.
  VARIANT bad = child(static_cast<LONG>(children.size()) + 1);
  BSTR none = nullptr;
  if (SUCCEEDED(accessible->get_accName(bad, &none)))
    fail(L"a child past the last has a name");
  SysFreeString(none);
  std::printf("%s\n", utf8Of(nameOf(accessible, children[0])).c_str());
}

void press(IAccessible* accessible, const std::wstring& name) {
  for (const LONG id : childrenOf(accessible)) {
    if (nameOf(accessible, id) == name) {
      const HRESULT result = accessible->accDoDefaultAction(child(id));
      if (FAILED(result))
        fail(L"the default action of " + name + L" failed: " + std::to_wstring(result));
      return;
    }
  }
  fail(L"no child named " + name);
}

// Posts each named key to the window, a moment apart; false for a name it does not know.
bool postKeys(HWND window, int count, wchar_t** names);

void keys(HWND window, IAccessible* accessible, int count, wchar_t** names) {
  if (!postKeys(window, count, names))
    return;
  // Sent after the posted keys, so it is answered once they are handled.
  SendMessageW(window, WM_NULL, 0, 0);
  VARIANT focus;
  VariantInit(&focus);
  if (accessible->get_accFocus(&focus) != S_OK || focus.vt != VT_I4) {
    std::printf("\n");
    return;
  }
  std::printf("%s\n",
              focus.lVal == CHILDID_SELF ? "" : utf8Of(nameOf(accessible, focus.lVal)).c_str());
}

HWND eventWindow = nullptr;
int nameChanges = 0;
std::vector<LONG> focusedChildren;

int stateChanges = 0;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG childId, DWORD,
                      DWORD) {
  if (hwnd != eventWindow || object != OBJID_CLIENT)
    return;
  if (event == EVENT_OBJECT_NAMECHANGE && childId == 1)
    ++nameChanges;
  else if (event == EVENT_OBJECT_FOCUS)
    focusedChildren.push_back(childId);
  else if (event == EVENT_OBJECT_STATECHANGE && childId == CHILDID_SELF)
    ++stateChanges;
}

// Listens to the window's events while `during` runs and for MS milliseconds after it, or
// until `enough` says so.
template <class During>
void listen(
    HWND window, DWORD milliseconds, During during, bool (*enough)() = [] { return false; }) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  eventWindow = window;
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, nullptr,
                                       &onEvent, process, 0, WINEVENT_OUTOFCONTEXT);
  if (hook == nullptr) {
    fail(L"SetWinEventHook failed");
    return;
  }
  if (during()) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    MSG message;
    while (GetTickCount64() < until && !enough()) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
      Sleep(10);
    }
  }
  UnhookWinEvent(hook);
}

void events(HWND window, DWORD milliseconds, int count, wchar_t** names) {
  listen(window, milliseconds, [&] { return postKeys(window, count, names); });
  std::printf("names %d focus", nameChanges);
  for (const LONG child : focusedChildren)
    std::printf(" %ld", static_cast<long>(child));
  std::printf("\n");
}

int statesWanted = 0;

void states(HWND window, int wanted, DWORD milliseconds) {
  statesWanted = wanted;
  listen(
      window, milliseconds,
      [] {
        // Ready to hear: the caller may go on.
        std::fprintf(stderr, "listening\n");
        std::fflush(stderr);
        return true;
      },
      [] { return stateChanges >= statesWanted; });
  std::printf("%d\n", stateChanges);
}

bool postKeys(HWND window, int count, wchar_t** names) {
  for (int i = 0; i < count; ++i) {
    const std::wstring name = names[i];
    WPARAM key = 0;
    if (name == L"tab")
      key = VK_TAB;
    else if (name == L"return")
      key = VK_RETURN;
    else if (name == L"space")
      key = VK_SPACE;
    else if (name == L"escape")
      key = VK_ESCAPE;
    else {
      fail(L"unknown key " + name);
      return false;
    }
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(window, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(window, WM_KEYUP, key,
                 static_cast<LPARAM>(1 | (scan << 16) | (1u << 30) | (1u << 31)));
    Sleep(100);
  }
  return true;
}

// Another program's window in the foreground for a while, holding the keyboard.
void away(HWND program, IAccessible* accessible, DWORD milliseconds) {
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 600, 600, 100, 50,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (other == nullptr) {
    fail(L"no window of its own");
    return;
  }
  SetForegroundWindow(other);
  SetFocus(other);
  SendMessageW(program, WM_NULL, 0, 0);
  VARIANT focus;
  VariantInit(&focus);
  if (accessible->get_accFocus(&focus) != S_FALSE)
    fail(L"the program's window kept the keyboard");
  std::fflush(stdout);
  const ULONGLONG until = GetTickCount64() + milliseconds;
  MSG message;
  while (GetTickCount64() < until) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
    Sleep(10);
  }
  DestroyWindow(other);
}

void busy(IAccessible* accessible) {
  const LONG state = longOf(accessible, &IAccessible::get_accState, CHILDID_SELF);
  if (state < 0) {
    fail(L"the window has no state");
    return;
  }
  std::printf("%d\n", (state & STATE_SYSTEM_BUSY) != 0 ? 1 : 0);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: accessible_client tree ADDRESS | press NAME | keys KEYS...\n");
    return 2;
  }
  // Lines end in a bare newline, as the shell reading them expects.
  _setmode(_fileno(stdout), _O_BINARY);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HWND window = programWindow();
  if (window == nullptr) {
    std::fprintf(stderr, "FAIL: the program's window was not found\n");
    return 1;
  }
  IAccessible* accessible = nullptr;
  const HRESULT got =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                 reinterpret_cast<void**>(&accessible));
  if (FAILED(got) || accessible == nullptr) {
    std::fprintf(stderr, "FAIL: AccessibleObjectFromWindow: 0x%08lx\n",
                 static_cast<unsigned long>(got));
    return 1;
  }
  const std::wstring command = argv[1];
  if (command == L"tree" && argc == 3)
    checkTree(accessible, argv[2]);
  else if (command == L"press" && argc == 3)
    press(accessible, argv[2]);
  else if (command == L"events" && argc >= 3)
    events(window, static_cast<DWORD>(_wtoi(argv[2])), argc - 3, argv + 3);
  else if (command == L"away" && argc == 3)
    away(window, accessible, static_cast<DWORD>(_wtoi(argv[2])));
  else if (command == L"keys")
    keys(window, accessible, argc - 2, argv + 2);
  else if (command == L"busy" && argc == 2)
    busy(accessible);
  else if (command == L"states" && argc == 4)
    states(window, _wtoi(argv[2]), static_cast<DWORD>(_wtoi(argv[3])));
  else
    fail(L"unknown command " + command);
  accessible->Release();
  CoUninitialize();
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
