// A value or an error: failures inside the library are values, never exceptions.
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace sonitag {

// Carries either a value or an error through return values. fail() wraps an error in a Failure,
// which converts to an Expected of whatever value type the calling function returns, so errors
// pass between functions with different results. SONITAG_TRY and SONITAG_ASSIGN test ok() and
// return the error early through the same conversion.
template <class E>
struct Failure {
  E error;
};

template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  // Choosing the alternative by index keeps value and error apart even when T and E are the same
  // type.
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Expected(Failure<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// Success without a value.
struct Unit {};

template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  // Success is the absence of an error, so a default-constructed object or `return {}` means
  // success.
  Expected() = default;
  template <class F>
  Expected(Failure<F> failure) : error_(std::in_place, E(std::move(failure.error))) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Call only when ok() is false: the optional is dereferenced without a check.
  const E& error() const& { return *error_; }
  E&& error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

}  // namespace sonitag

// Propagates the error of an expression that yields an Expected.
#define SONITAG_TRY(expr)                                  \
  do {                                                     \
    auto&& sonitag_try_result_ = (expr);                   \
    if (!sonitag_try_result_.ok())                         \
      return ::sonitag::fail(std::move(sonitag_try_result_).error()); \
  } while (0)

// The second macro level lets __LINE__ expand before ## pastes it; pasted directly, the names
// would contain the word __LINE__ itself.
#define SONITAG_CONCAT_INNER(a, b) a##b
#define SONITAG_CONCAT(a, b) SONITAG_CONCAT_INNER(a, b)

// Declares `decl` from the value of an Expected, or propagates its error.
#define SONITAG_ASSIGN(decl, expr)                                             \
  auto SONITAG_CONCAT(sonitag_assign_, __LINE__) = (expr);                     \
  if (!SONITAG_CONCAT(sonitag_assign_, __LINE__).ok())                         \
    return ::sonitag::fail(std::move(SONITAG_CONCAT(sonitag_assign_, __LINE__)).error()); \
  decl = std::move(SONITAG_CONCAT(sonitag_assign_, __LINE__)).value()
