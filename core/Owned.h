#pragma once
// An owning pointer to an object whose type the owner does not need to know in full.
// The context owns objects of higher layers (cards, documents, windows) this way: the
// deleter is bound where the type is complete, by Own().

#include <memory>

namespace zmt {

template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

template <class T>
Owned<T> Own(std::unique_ptr<T> p) {
    return Owned<T>(p.release(), [](T* x) { delete x; });
}

template <class T>
Owned<T> NoOwned() {
    return Owned<T>(nullptr, [](T*) {});
}

}  // namespace zmt
