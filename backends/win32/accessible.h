// The hand-drawn window to MSAA: the IAccessible a screen reader gets from WM_GETOBJECT,
// whose children are the drawn elements the form lists as accessible.
#pragma once

#include "backends/win32/windows_headers.h"

#include <oleacc.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_events.h"

namespace xiaoshi::win32 {

// What the accessible object reads from the window, when asked.
class AccessibleSource {
public:
  virtual ~AccessibleSource() = default;
  virtual std::string_view caption(ElementId label) const = 0;
  // A label's description: its tip, as the core last set it.
  virtual std::string_view description(ElementId label) const = 0;
  virtual std::optional<ElementId> focusedElement() const = 0;
  virtual bool hasKeyboard() const = 0;
  // Whether a handler that waits holds the window's clicks off.
  virtual bool busy() const = 0;
  // Clicks the element once the caller has had its answer.
  virtual void activateLater(ElementId element) = 0;
};

// A COM object is deleted by its own Release, never through its interface, which has
// no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The window's client area with one simple element per accessible element: child
// number i + 1 is the form's element i. Lives as long as anyone holds it; once the
// window is gone it answers that it is disconnected.
class FormAccessible final : public IAccessible {
public:
  FormAccessible(HWND window, std::wstring title, std::span<const AccessibleSpec> elements,
                 AccessibleSource& source);
  FormAccessible(const FormAccessible&) = delete;
  FormAccessible& operator=(const FormAccessible&) = delete;

  // The window is going: nothing is read from it any more.
  void disconnect();
  // The child number of an element; 0 when it is not in the tree.
  LONG childOf(ElementId element) const;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch: no type information; a client calls the methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;
  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

private:
  ~FormAccessible();
  // The element a child number names, or null for the window itself; false when the
  // number names nothing or the window is gone.
  HRESULT elementOf(const VARIANT& child, const AccessibleSpec** element) const;

  LONG m_references = 1;
  HWND m_window;
  std::wstring m_title;
  std::vector<AccessibleSpec> m_elements;
  AccessibleSource* m_source;
};
#pragma GCC diagnostic pop

} // namespace xiaoshi::win32
