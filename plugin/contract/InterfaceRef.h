#pragma once
#include <utility>

// One counted reference on a contract interface: AddRef when taken, Release when replaced or
// destroyed.
template <typename T>
class TInterfaceRef {
public:
    TInterfaceRef() = default;
    explicit TInterfaceRef(T* p) : p_(p) { if (p_) p_->AddRef(); }
    TInterfaceRef(const TInterfaceRef& o) : TInterfaceRef(o.p_) {}
    TInterfaceRef(TInterfaceRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    TInterfaceRef& operator=(TInterfaceRef o) noexcept { std::swap(p_, o.p_); return *this; }
    ~TInterfaceRef() { Reset(); }

    void Reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    // Takes over a reference the caller already owns (as handed out by QueryInterface).
    void Attach(T* p) { Reset(); p_ = p; }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};
