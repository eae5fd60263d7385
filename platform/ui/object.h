#pragma once

// Base of every object of the UI model (views, windows, menus, the
// application): a reference count, and values associated under the address of
// a static byte, dropped when the object dies.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Object
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void Retain() { ++refs_; }
    void Release()
    {
        if (--refs_ == 0)
            delete this;
    }
    int RefCount() const { return refs_; }

    // Associated values. A u64 of 0 still stores a holder; RemoveAssociation
    // drops it. Objects are retained while associated.
    void SetAssociatedValue(const void* key, uint64_t value);
    uint64_t AssociatedValue(const void* key) const; // 0 when absent
    bool HasAssociation(const void* key) const;
    void SetAssociatedObject(const void* key, Object* object);
    Object* AssociatedObject(const void* key) const;
    void RemoveAssociation(const void* key);

private:
    struct Holder
    {
        uint64_t value = 0;
        Object* object = nullptr; // retained
    };
    int refs_ = 0;
    std::unordered_map<const void*, Holder> assoc_;
};

// A counted reference; a raw pointer never owns.
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(T* p) : p_(p)
    {
        if (p_)
            p_->Retain();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U> Ref(const Ref<U>& o) : Ref(o.get()) {}
    ~Ref()
    {
        if (p_)
            p_->Release();
    }
    Ref& operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& o) const { return p_ == o.p_; }

private:
    T* p_ = nullptr;
};

template <class T, class... Args> Ref<T> MakeRef(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// Backends that mirror the model are told that something which can show has
// changed (a frame, a title, a control's state, the view tree...), so they
// bring their mirror up to date on change rather than by polling. Any thread
// may call it; the observer decides where the update runs.
void ModelChanged();
using ModelChangeObserver = std::function<void()>;
void SetModelChangeObserver(ModelChangeObserver observer);

// Main-thread notifications. A null sender in AddObserver means any sender.
struct Notification
{
    std::string name;
    Object* sender = nullptr;
    double oldScale = 0; // backing-change notices carry the old scale
};

namespace notify {
inline constexpr const char* kViewFrameChanged = "plat.viewFrameChanged";
inline constexpr const char* kWindowWillClose = "plat.windowWillClose";
inline constexpr const char* kWindowDidResignKey = "plat.windowDidResignKey";
inline constexpr const char* kWindowWillMiniaturize = "plat.windowWillMiniaturize";
inline constexpr const char* kWindowDidDeminiaturize = "plat.windowDidDeminiaturize";
inline constexpr const char* kWindowWillStartLiveResize = "plat.windowWillStartLiveResize";
inline constexpr const char* kWindowDidChangeBacking = "plat.windowDidChangeBacking";
inline constexpr const char* kKeyboardLayoutChanged = "plat.keyboardLayoutChanged";
inline constexpr const char* kScreensChanged = "plat.screensChanged";
inline constexpr const char* kAppWillBecomeActive = "plat.appWillBecomeActive";
inline constexpr const char* kAppDidBecomeActive = "plat.appDidBecomeActive";
inline constexpr const char* kAppWillResignActive = "plat.appWillResignActive";
inline constexpr const char* kAppDidResignActive = "plat.appDidResignActive";
} // namespace notify

class NotificationCenter
{
public:
    using Token = uint64_t;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    Token AddObserver(const std::string& name, Object* sender, Callback callback);
    void RemoveObserver(Token token);
    // Observers run in registration order; one removed meanwhile is skipped.
    void Post(const Notification& notification);
    size_t ObserverCount() const { return observers_.size(); }

private:
    struct Entry
    {
        Token token;
        std::string name;
        Object* sender;
        Callback callback;
    };
    std::vector<Entry> observers_;
    Token next_ = 1;
};

} // namespace platform
