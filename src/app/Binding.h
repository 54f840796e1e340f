#pragma once

#include <functional>
#include <utility>

// A two-way binding to a value that someone else owns: reading gives the current value, writing changes
// it at its owner.
template <typename T> struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    // A binding to a value that never changes; writes are ignored.
    static Binding constant(T value)
    {
        return {[value] { return value; }, [](T) {}};
    }
};
