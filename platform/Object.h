#pragma once
// Reference-counted objects with interface queries, and the smart pointer that holds them.
#include <atomic>
#include <tuple>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/Guid.h"
#include "platform/HResult.h"

namespace platform {

// The root of every interface. Interfaces declare `static constexpr Guid iid`.
struct IUnknown {
    static constexpr Guid iid = guid("00000000-0000-0000-C000-000000000046");
    virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Owning pointer: AddRef on copy, Release on drop. An empty Ptr is the platform's Nothing.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    Ptr(const Ptr& o) : Ptr(o.p_) {}
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U>& o) : Ptr(o.get()) {}
    ~Ptr() { reset(); }

    Ptr& operator=(Ptr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    // Takes over a reference the caller already owns (no AddRef).
    static Ptr adopt(T* p) {
        Ptr r;
        r.p_ = p;
        return r;
    }

    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    T* get() const { return p_; }
    // A member call on Nothing fails like the platform's "object variable not set", never crashes.
    T* operator->() const {
        if (!p_) throw Error(E_POINTER, "object is Nothing");
        return p_;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const Ptr& a, const Ptr& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ptr& a, std::nullptr_t) { return a.p_ == nullptr; }

    // QueryInterface for U; Nothing when the object does not provide it.
    template <class U>
    Ptr<U> tryAs() const {
        void* out = nullptr;
        if (!p_ || p_->QueryInterface(U::iid, &out) < 0) return {};
        return Ptr<U>::adopt(static_cast<U*>(out));
    }
    // QueryInterface for U; throws E_NOINTERFACE (E_POINTER on Nothing) when it fails.
    template <class U>
    Ptr<U> as() const {
        if (!p_) throw Error(E_POINTER, "object is Nothing");
        Ptr<U> r = tryAs<U>();
        if (!r) throw Error(E_NOINTERFACE, "interface not supported");
        return r;
    }

private:
    T* p_ = nullptr;
};

// Counts the live objects of one module (for DllCanUnloadNow).
class ModuleCount {
public:
    void up() noexcept { n_.fetch_add(1, std::memory_order_relaxed); }
    void down() noexcept { n_.fetch_sub(1, std::memory_order_acq_rel); }
    long value() const noexcept { return n_.load(std::memory_order_acquire); }

private:
    std::atomic<long> n_{0};
};

// Implements IUnknown for a class that provides the interfaces Is... (each derived from IUnknown).
template <class... Is>
class Implements : public Is... {
public:
    Implements() = default;
    Implements(const Implements&) = delete;
    Implements& operator=(const Implements&) = delete;

    HResult QueryInterface(const Guid& id, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (id == IUnknown::iid) {
            *out = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            (void)((id == Is::iid ? (*out = static_cast<Is*>(this), true) : false) || ...);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() override {
        std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Implements() = default;

private:
    using First = std::tuple_element_t<0, std::tuple<Is...>>;
    std::atomic<std::uint32_t> refs_{0};
};

// Creates an object of an implementing class and hands it out as interface I.
template <class I, class C, class... Args>
Ptr<I> make(Args&&... args) {
    return Ptr<I>(static_cast<I*>(new C(std::forward<Args>(args)...)));
}

}  // namespace platform
