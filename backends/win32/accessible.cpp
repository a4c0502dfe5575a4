// MSAA by hand: the window's client object, its children simple elements by number.
#include "backends/win32/accessible.h"

#include <utility>

#include "backends/win32/cp936_codec.h"

namespace xiaoshi::win32 {

namespace {

// Copies exactly text.size() characters, so the view needs no terminating null. The BSTR belongs
// to the caller. Empty text still gives an allocated, empty BSTR, so null means only that the
// allocation failed, which the getters report as E_OUTOFMEMORY.
BSTR bstrOf(std::wstring_view text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The temporary wide string lives until the end of the full expression, long enough for the other
// overload to copy it. Malformed UTF-8 comes out of wideOf as empty text, so the result is then an
// empty BSTR and not a null one.
BSTR bstrOf(std::string_view utf8) {
  return bstrOf(std::wstring_view(wideOf(utf8)));
}

// VariantInit frees nothing: the variant is taken as uninitialised output, so a caller's earlier
// contents must already have been cleared.
void setLong(VARIANT* variant, LONG value) {
  VariantInit(variant);
  variant->vt = VT_I4;
  variant->lVal = value;
}

LONG roleOf(AccessibleRole role) {
  switch (role) {
  case AccessibleRole::Label:
    return ROLE_SYSTEM_STATICTEXT;
  case AccessibleRole::PushButton:
    return ROLE_SYSTEM_PUSHBUTTON;
  case AccessibleRole::Link:
    return ROLE_SYSTEM_LINK;
  }
  // Reached only by a value outside the cases above. A new role needs its own case, or it is
  // announced as a client area.
  return ROLE_SYSTEM_CLIENT;
}

} // namespace

// The elements are copied, so the span may go once this returns, but the source is kept by pointer
// and must stay alive until disconnect(). The reference count starts at 1, which is the creator's
// own reference to release.
FormAccessible::FormAccessible(HWND window, std::wstring title,
                               std::span<const AccessibleSpec> elements, AccessibleSource& source)
    : m_window(window), m_title(std::move(title)), m_elements(elements.begin(), elements.end()),
      m_source(&source) {}

FormAccessible::~FormAccessible() = default;

// Both pointers are cleared together, so a null check on m_window also covers m_source. Every
// method that reads the source must pass that check first, directly or through elementOf.
void FormAccessible::disconnect() {
  m_window = nullptr;
  m_source = nullptr;
}

// The 0 for an unlisted element equals CHILDID_SELF, so get_accFocus then reports the window
// itself as focused.
LONG FormAccessible::childOf(ElementId element) const {
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    if (m_elements[i].element == element)
      return static_cast<LONG>(i + 1);
  }
  return 0;
}

// Success with a null element means the window itself, so callers check both the result and the
// pointer. With three elements, child 0 gives S_OK and null, child 3 gives m_elements[2], and
// child 4 gives E_INVALIDARG.
HRESULT FormAccessible::elementOf(const VARIANT& child, const AccessibleSpec** element) const {
  *element = nullptr;
  // Tested before the child number, so a disconnected object gives the same answer whatever it is
  // asked about.
  if (m_window == nullptr)
    return CO_E_OBJNOTCONNECTED;
  if (child.vt != VT_I4)
    return E_INVALIDARG;
  if (child.lVal == CHILDID_SELF)
    return S_OK;
  if (child.lVal < 1 || static_cast<std::size_t>(child.lVal) > m_elements.size())
    return E_INVALIDARG;
  *element = &m_elements[static_cast<std::size_t>(child.lVal - 1)];
  return S_OK;
}

HRESULT FormAccessible::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  // The three interfaces form one inheritance chain, so a single pointer serves them all, and
  // asking for IUnknown gives the same identity each time.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID_IAccessible)) {
    *object = static_cast<IAccessible*>(this);
    // The pointer handed out carries its own reference, which the caller must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FormAccessible::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG FormAccessible::Release() {
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0)
    delete this;
  // Uses the local count, because the object and its m_references may already be gone.
  return static_cast<ULONG>(left);
}

HRESULT FormAccessible::GetTypeInfoCount(UINT* count) {
  if (count == nullptr)
    return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT FormAccessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr)
    *info = nullptr;
  return E_NOTIMPL;
}

HRESULT FormAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return E_NOTIMPL;
}

HRESULT FormAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                               UINT*) {
  return E_NOTIMPL;
}

HRESULT FormAccessible::get_accParent(IDispatch** parent) {
  if (parent == nullptr)
    return E_POINTER;
  *parent = nullptr;
  if (m_window == nullptr)
    return CO_E_OBJNOTCONNECTED;
  // The window object the system makes for every window: the frame around this client.
  return AccessibleObjectFromWindow(m_window, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                    reinterpret_cast<void**>(parent));
}

HRESULT FormAccessible::get_accChildCount(LONG* count) {
  if (count == nullptr)
    return E_POINTER;
  *count = static_cast<LONG>(m_elements.size());
  // The count is filled in even after disconnect(), and only the return code tells the two cases
  // apart.
  return m_window ? S_OK : CO_E_OBJNOTCONNECTED;
}

// S_FALSE with a null object tells the client to keep using this object with the child number.
// CHILDID_SELF is refused, since the window is not its own child.
HRESULT FormAccessible::get_accChild(VARIANT child, IDispatch** object) {
  if (object == nullptr)
    return E_POINTER;
  *object = nullptr;
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  // The elements are simple: they have no object of their own.
  return element ? S_FALSE : E_INVALIDARG;
}

HRESULT FormAccessible::get_accName(VARIANT child, BSTR* name) {
  if (name == nullptr)
    return E_POINTER;
  *name = nullptr;
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  // The window answers with its stored title and a label with its caption at this moment. The
  // other roles use the fixed name from their spec.
  if (element == nullptr)
    *name = bstrOf(std::wstring_view(m_title));
  else if (element->role == AccessibleRole::Label)
    *name = bstrOf(m_source->caption(element->element));
  else
    *name = bstrOf(element->name);
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT FormAccessible::get_accValue(VARIANT child, BSTR* value) {
  if (value == nullptr)
    return E_POINTER;
  *value = nullptr;
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  // A text's value is what it reads now, for readers that read values; a link's is where it
  // leads.
  if (element != nullptr && element->role == AccessibleRole::Label)
    *value = bstrOf(m_source->caption(element->element));
  else if (element != nullptr && !element->address.empty())
    *value = bstrOf(element->address);
  else
    return S_FALSE;
  return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT FormAccessible::get_accDescription(VARIANT child, BSTR* description) {
  if (description != nullptr)
    *description = nullptr;
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  // A label's description is the core's, the same text its tip shows.
  if (description == nullptr || element == nullptr || element->role != AccessibleRole::Label)
    return S_FALSE;
  const std::string_view text = m_source->description(element->element);
  // An empty description counts as having none, whereas an empty caption in get_accName is still a
  // successful, empty answer.
  if (text.empty())
    return S_FALSE;
  *description = bstrOf(text);
  return *description ? S_OK : E_OUTOFMEMORY;
}

HRESULT FormAccessible::get_accRole(VARIANT child, VARIANT* role) {
  if (role == nullptr)
    return E_POINTER;
  // Initialised before the child is checked, so a failed call leaves the caller a valid VT_EMPTY
  // variant.
  VariantInit(role);
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  setLong(role, element ? roleOf(element->role) : ROLE_SYSTEM_CLIENT);
  return S_OK;
}

HRESULT FormAccessible::get_accState(VARIANT child, VARIANT* state) {
  if (state == nullptr)
    return E_POINTER;
  VariantInit(state);
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  LONG flags = 0;
  if (!IsWindowVisible(m_window))
    flags |= STATE_SYSTEM_INVISIBLE;
  if (element == nullptr) {
    flags |= STATE_SYSTEM_FOCUSABLE;
    // The window claims the focus only while no element has it. With a link focused, the link is
    // focusable, focused and linked, and the window is just focusable.
    if (m_source->hasKeyboard() && !m_source->focusedElement())
      flags |= STATE_SYSTEM_FOCUSED;
    if (m_source->busy())
      flags |= STATE_SYSTEM_BUSY;
  } else if (element->role == AccessibleRole::Label) {
    flags |= STATE_SYSTEM_READONLY;
  } else {
    flags |= STATE_SYSTEM_FOCUSABLE;
    // An empty optional never equals an element, so no focused element means no match here.
    if (m_source->hasKeyboard() && m_source->focusedElement() == element->element)
      flags |= STATE_SYSTEM_FOCUSED;
    if (element->role == AccessibleRole::Link)
      flags |= STATE_SYSTEM_LINKED;
  }
  setLong(state, flags);
  return S_OK;
}

HRESULT FormAccessible::get_accHelp(VARIANT, BSTR* help) {
  if (help != nullptr)
    *help = nullptr;
  return S_FALSE;
}

HRESULT FormAccessible::get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) {
  if (file != nullptr)
    *file = nullptr;
  if (topic != nullptr)
    *topic = 0;
  return S_FALSE;
}

HRESULT FormAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut) {
  if (shortcut != nullptr)
    *shortcut = nullptr;
  return S_FALSE;
}

HRESULT FormAccessible::get_accFocus(VARIANT* child) {
  if (child == nullptr)
    return E_POINTER;
  VariantInit(child);
  if (m_window == nullptr)
    return CO_E_OBJNOTCONNECTED;
  // Without the keyboard the answer is S_FALSE and an empty variant, which differs from
  // CHILDID_SELF, where the window itself has the focus.
  if (!m_source->hasKeyboard())
    return S_FALSE;
  const auto focused = m_source->focusedElement();
  setLong(child, focused ? childOf(*focused) : CHILDID_SELF);
  return S_OK;
}

HRESULT FormAccessible::get_accSelection(VARIANT* children) {
  if (children != nullptr)
    VariantInit(children);
  return S_FALSE;
}

HRESULT FormAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (action == nullptr)
    return E_POINTER;
  *action = nullptr;
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  if (element == nullptr || element->action.empty())
    return S_FALSE;
  *action = bstrOf(element->action);
  return *action ? S_OK : E_OUTOFMEMORY;
}

HRESULT FormAccessible::accSelect(LONG, VARIANT child) {
  const AccessibleSpec* element = nullptr;
  // The child is still checked, so a disconnected window or a bad number gets its own error before
  // selection is refused.
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT FormAccessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                    VARIANT child) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
    return E_POINTER;
  *left = *top = *width = *height = 0;
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  RECT client{};
  GetClientRect(m_window, &client);
  RECT box = client;
  if (element != nullptr)
    box = {element->box.x, element->box.y, element->box.right(), element->box.bottom()};
  // The two points are the corners of the rectangle, moved from client to screen coordinates,
  // which MSAA expects. With the client origin at screen (100, 200), corners (10, 20) and (60, 40)
  // become (110, 220) and (160, 240), reported as left 110, top 220, width 50, height 20.
  MapWindowPoints(m_window, nullptr, reinterpret_cast<POINT*>(&box), 2);
  *left = box.left;
  *top = box.top;
  *width = box.right - box.left;
  *height = box.bottom - box.top;
  return S_OK;
}

HRESULT FormAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* end) {
  if (end == nullptr)
    return E_POINTER;
  VariantInit(end);
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(start, &element); FAILED(result))
    return result;
  const LONG count = static_cast<LONG>(m_elements.size());
  // 0 stands for no target, and stays so for directions not handled below, such as up or down.
  LONG target = 0;
  if (element == nullptr) {
    if (direction == NAVDIR_FIRSTCHILD)
      target = 1;
    else if (direction == NAVDIR_LASTCHILD)
      target = count;
  } else if (direction == NAVDIR_NEXT) {
    // elementOf has already proved that start is a VT_I4 within the list, so lVal can be read and
    // stepped by one.
    target = start.lVal + 1;
  } else if (direction == NAVDIR_PREVIOUS) {
    target = start.lVal - 1;
  }
  // One range check covers both ends and the empty list. With three elements, next from 3 gives 4
  // and previous from 1 gives 0, both S_FALSE. With none, the first child would be 1, which is
  // above the count of 0.
  if (target < 1 || target > count)
    return S_FALSE;
  setLong(end, target);
  return S_OK;
}

HRESULT FormAccessible::accHitTest(LONG left, LONG top, VARIANT* child) {
  if (child == nullptr)
    return E_POINTER;
  VariantInit(child);
  if (m_window == nullptr)
    return CO_E_OBJNOTCONNECTED;
  // MSAA passes screen coordinates, while the boxes are relative to the client area.
  POINT point{left, top};
  ScreenToClient(m_window, &point);
  RECT client{};
  GetClientRect(m_window, &client);
  if (!PtInRect(&client, point))
    return S_FALSE;
  // Where boxes overlap, the earliest element in the list wins, so list order matters.
  for (std::size_t i = 0; i < m_elements.size(); ++i) {
    if (m_elements[i].box.contains(point.x, point.y)) {
      setLong(child, static_cast<LONG>(i + 1));
      return S_OK;
    }
  }
  // Inside the client area but on no listed element: the hit is the window itself.
  setLong(child, CHILDID_SELF);
  return S_OK;
}

HRESULT FormAccessible::accDoDefaultAction(VARIANT child) {
  const AccessibleSpec* element = nullptr;
  if (const HRESULT result = elementOf(child, &element); FAILED(result))
    return result;
  // The role decides here, not the action text, so a button or link with an empty action can still
  // be activated although get_accDefaultAction gives S_FALSE for it.
  if (element == nullptr || element->role == AccessibleRole::Label)
    return DISP_E_MEMBERNOTFOUND;
  // S_OK means the click was handed over, not that its handler has run.
  m_source->activateLater(element->element);
  return S_OK;
}

HRESULT FormAccessible::put_accName(VARIANT, BSTR) {
  return E_NOTIMPL;
}

HRESULT FormAccessible::put_accValue(VARIANT, BSTR) {
  return E_NOTIMPL;
}

} // namespace xiaoshi::win32
