#pragma once

// Overloaded{f, g, ...}: one callable made of several lambdas, for std::visit over a variant.

namespace platform {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace platform
