// SPDX-License-Identifier: MIT
// An object of static storage that is built on first use and never torn
// down, for what must serve every static initialiser and destructor of a
// program, whatever their order: the standard streams and the platform's
// ends under them.
#pragma once

#include <cstddef>
#include <new>

namespace console_io::platform {

template <class T>
class lasting {
public:
    // Nothing is built yet, and nothing runs at start-up: the storage is
    // set before any initialiser of the program runs (declare it constinit).
    constexpr lasting() noexcept = default;
    lasting(const lasting&) = delete;
    lasting& operator=(const lasting&) = delete;
    // Never torn down: the object outlives every static destructor.
    ~lasting() = default;

    // The object, built from the arguments on the first call; later calls
    // give the same one and ignore theirs. The first call must not race
    // another: the library makes its objects before main, on the one thread
    // there is then.
    template <class... Args>
    T& get(Args&&... args) noexcept {
        return built_ != nullptr ? *built_ : build(static_cast<Args&&>(args)...);
    }

private:
    template <class... Args>
    T& build(Args&&... args) noexcept {
        built_ = ::new (static_cast<void*>(storage_)) T(static_cast<Args&&>(args)...);
        return *built_;
    }

    alignas(T) unsigned char storage_[sizeof(T)]{};
    T* built_ = nullptr;
};

} // namespace console_io::platform
