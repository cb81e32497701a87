#pragma once

// Overloaded{f, g, ...}: one callable made of several lambdas, for std::visit over a variant.

namespace platform {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers that do not yet deduce an aggregate's arguments (clang 14).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace platform
