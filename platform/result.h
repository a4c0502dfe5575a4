// Errors cross the seam as values: a Result holds either a value or an Error.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace xiaoshi {

// The kinds of failure a runtime operation can report.
enum class ErrorKind {
  TypeMismatch, // a text that is no date or number
  Overflow,     // a value outside its range
  Failed,       // the operation did not succeed (transport error, bad status, ...)
  Denied,       // the system refused: no right to do it
  Busy,         // the system refused: something else owns it (automatic time sync)
  Unavailable,  // the service or device is not there
  NoAnswer,     // the request went out and no answer came: whether it acted is unknown
  StillWaiting, // an earlier request still waits on the service: this one was not made
};

struct Error {
  ErrorKind kind = ErrorKind::Failed;
  // For developers: what went wrong, in the words of the part that failed.
  std::string message;
  // For the user: set only by the core; empty means the text of the kind.
  std::string prompt;
};

template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : m_state(std::move(value)) {}
  Result(Error error) : m_state(std::move(error)) {}

  bool ok() const { return m_state.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(m_state); }
  const T& value() const& { return std::get<0>(m_state); }
  T&& value() && { return std::get<0>(std::move(m_state)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(m_state); }
  // The value, moved out; what XIAOSHI_TRY gives back.
  T releaseValue() { return std::get<0>(std::move(m_state)); }

private:
  std::variant<T, Error> m_state;
};

// The result of an operation that gives nothing back.
template <> class [[nodiscard]] Result<void> {
public:
  Result() = default;
  Result(Error error) : m_error(std::move(error)), m_ok(false) {}

  bool ok() const { return m_ok; }
  explicit operator bool() const { return m_ok; }
  const Error& error() const { return m_error; }
  void releaseValue() {}

private:
  Error m_error;
  bool m_ok = true;
};

using Status = Result<void>;

inline Error makeError(ErrorKind kind, std::string message = {}) {
  return Error{kind, std::move(message), {}};
}

} // namespace xiaoshi

// Ends the enclosing function with the error when an expression fails, the
// way a runtime error ends a handler at that step; otherwise gives the value:
//   const std::string text = XIAOSHI_TRY(codec.ansiToText(bytes));
// A statement expression, which GCC and Clang both offer.
#define XIAOSHI_TRY(expr)                                                                          \
  __extension__({                                                                                  \
    auto xiaoshi_try_result = (expr);                                                              \
    if (!xiaoshi_try_result.ok())                                                                  \
      return xiaoshi_try_result.error();                                                           \
    xiaoshi_try_result.releaseValue();                                                             \
  })
