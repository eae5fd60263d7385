/*
 * Implements the shared base of the model: associations that hold a reference to each stored
 * object, one process-wide change observer, and a notification centre that calls its observers
 * directly from Post. The change observer and the default centre are allocated on first use and
 * not deleted, so they stay usable while static objects are destroyed at exit.
 */
#include "platform/ui/object.h"

namespace platform {

namespace {
ModelChangeObserver& ChangeObserver()
{
    static ModelChangeObserver* observer = new ModelChangeObserver;
    return *observer;
}
} // namespace

void ModelChanged()
{
    if (ModelChangeObserver& o = ChangeObserver())
        o();
}

void SetModelChangeObserver(ModelChangeObserver observer)
{
    ChangeObserver() = std::move(observer);
}

Object::~Object()
{
    // Walks a local map, so code run by a release cannot alter the map under the loop.
    auto assoc = std::move(assoc_);
    for (auto& [key, holder] : assoc)
        if (holder.object)
            holder.object->Release();
}

void Object::SetAssociatedValue(const void* key, uint64_t value)
{
    RemoveAssociation(key);
    assoc_[key] = Holder{value, nullptr};
}

uint64_t Object::AssociatedValue(const void* key) const
{
    auto it = assoc_.find(key);
    return it == assoc_.end() ? 0 : it->second.value;
}

bool Object::HasAssociation(const void* key) const
{
    return assoc_.count(key) != 0;
}

void Object::SetAssociatedObject(const void* key, Object* object)
{
    if (object)
        object->Retain(); // before the release: the same object may be stored again
    RemoveAssociation(key);
    if (object)
        assoc_[key] = Holder{0, object};
}

Object* Object::AssociatedObject(const void* key) const
{
    auto it = assoc_.find(key);
    return it == assoc_.end() ? nullptr : it->second.object;
}

void Object::RemoveAssociation(const void* key)
{
    auto it = assoc_.find(key);
    if (it == assoc_.end())
        return;
    Object* old = it->second.object;
    // Erased before the release, which may delete the object and run code that changes this map.
    assoc_.erase(it);
    if (old)
        old->Release();
}

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::AddObserver(const std::string& name, Object* sender,
                                                          Callback callback)
{
    Token token = next_++;
    observers_.push_back(Entry{token, name, sender, std::move(callback)});
    return token;
}

void NotificationCenter::RemoveObserver(Token token)
{
    for (auto it = observers_.begin(); it != observers_.end(); ++it)
        if (it->token == token) {
            observers_.erase(it);
            return;
        }
}

void NotificationCenter::Post(const Notification& notification)
{
    // Tokens are collected first because a callback may add or remove observers, which would
    // invalidate a loop over the vector. Observers added during a post are not called for it.
    std::vector<Token> tokens;
    for (auto& e : observers_)
        if (e.name == notification.name && (!e.sender || e.sender == notification.sender))
            tokens.push_back(e.token);
    for (Token t : tokens) {
        // Calling a copy keeps the function alive even if the observer removes itself while
        // running.
        Callback cb;
        for (auto& e : observers_)
            if (e.token == t)
                cb = e.callback;
        if (cb)
            cb(notification);
    }
}

} // namespace platform
