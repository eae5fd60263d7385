#pragma once

// A deferred-deletion node that owns its window object: destroying the node
// deletes the window.

#include "toolkit/window/base/window.h"

#include <memory>

template <class T> class LWindowDeleteChildSafeListItem : public LWindowDeleteChildSafeListItemBase
{
public:
    explicit LWindowDeleteChildSafeListItem(std::unique_ptr<T> w) : window(std::move(w)) {}
    std::unique_ptr<T> window;
};
