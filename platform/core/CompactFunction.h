// TCompactFunction<Sig>: a std::function kept behind one pointer. An event property that is
// almost never assigned (a control has ten of them, a session holds dozens of controls) costs 8
// bytes instead of 32 until a handler is set; set, it behaves as the std::function it holds:
// assigned from any callable or nullptr, tested with bool(), called, copied by value.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace zel {

template <class Sig>
class TCompactFunction;

template <class R, class... A>
class TCompactFunction<R(A...)> {
 public:
  using TFunction = std::function<R(A...)>;

  TCompactFunction() = default;
  TCompactFunction(std::nullptr_t) {}
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, TCompactFunction> && std::is_constructible_v<TFunction, F>)
  TCompactFunction(F&& f) {
    TFunction function(std::forward<F>(f));
    if (function) FFunction = std::make_unique<TFunction>(std::move(function));
  }
  TCompactFunction(const TCompactFunction& other)
      : FFunction(other.FFunction ? std::make_unique<TFunction>(*other.FFunction) : nullptr) {}
  TCompactFunction(TCompactFunction&&) noexcept = default;
  TCompactFunction& operator=(const TCompactFunction& other) {
    if (this != &other) FFunction = other.FFunction ? std::make_unique<TFunction>(*other.FFunction) : nullptr;
    return *this;
  }
  TCompactFunction& operator=(TCompactFunction&&) noexcept = default;

  explicit operator bool() const { return FFunction != nullptr; }
  // Throws std::bad_function_call when empty, as std::function does.
  R operator()(A... args) const {
    if (!FFunction) throw std::bad_function_call();
    return (*FFunction)(std::forward<A>(args)...);
  }

 private:
  std::unique_ptr<TFunction> FFunction;  // null while no handler is set
};

}  // namespace zel
