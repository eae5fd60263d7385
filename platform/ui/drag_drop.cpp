/*
 * Routes a drag to the view under the pointer and converts between file URLs and paths. Views
 * register type lists, and DragSession matches these against the pasteboard to choose a
 * destination. Move sends entered, updated and exited calls as the pointer travels, and the last
 * operation answered decides whether Drop goes ahead.
 */
#include "platform/ui/drag_drop.h"

#include "platform/ui/view.h"
#include "platform/ui/window.h"

#include <algorithm>
#include <unordered_map>

namespace platform {

namespace {

// The registered types live beside the view, dropped when it goes.
const char kDragTypesKey = 0;

// Wraps the list in an Object so that it can be attached to a view as an associated object.
class DragTypes : public Object
{
public:
    std::vector<std::string> types;
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

DraggingInfo::DraggingInfo(Ref<Pasteboard> pasteboard, bool fromThisApplication, uint32_t sourceOperations)
    : pasteboard_(std::move(pasteboard)), fromApp_(fromThisApplication), operations_(sourceOperations)
{
}

std::vector<std::string> DraggingInfo::FilePaths() const
{
    std::vector<std::string> paths;
    Pasteboard* pb = pasteboard_.get();
    for (uint64_t i = 1; pb && i <= pb->ItemCount(); ++i) {
        std::vector<uint8_t> url;
        // Items without a file URL, or whose URL gives no local path, are skipped, so the result
        // can be shorter than ItemCount().
        if (pb->CopyItemFlavorData(i, uti::kFileURL, &url) != kPasteboardOk)
            continue;
        std::string path = FilePathFromURL(std::string(url.begin(), url.end()));
        if (!path.empty())
            paths.push_back(path);
    }
    return paths;
}

void RegisterDragTypes(View* view, const std::vector<std::string>& types)
{
    if (!view)
        return;
    // A fresh holder carries just the given types; lists from separate calls are not merged.
    auto holder = MakeRef<DragTypes>();
    holder->types = types;
    view->SetAssociatedObject(&kDragTypesKey, holder.get());
}

void UnregisterDragTypes(View* view)
{
    if (view)
        view->RemoveAssociation(&kDragTypesKey);
}

std::vector<std::string> RegisteredDragTypes(const View* view)
{
    auto* holder = view ? static_cast<DragTypes*>(view->AssociatedObject(&kDragTypesKey)) : nullptr;
    return holder ? holder->types : std::vector<std::string>{};
}

std::string FilePathFromURL(const std::string& url)
{
    const std::string scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string rest = url.substr(scheme.size());
    // Text lists end lines with CR LF; a URL never holds them.
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
        rest.pop_back();
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return {};
    std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return {}; // another machine's file is not a local path
    std::string path;
    for (size_t i = slash; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            // Both digits must lie inside the string. A cut-off escape such as "%4" at the end
            // rejects the whole URL.
            int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
            int lo = hi >= 0 ? HexValue(rest[i + 2]) : -1;
            if (lo < 0)
                return {};
            c = char(hi * 16 + lo);
            i += 2;
        }
        // An escaped "%00" would end the path early in any C string call, so the URL is refused.
        if (c == '\0')
            return {};
        path.push_back(c);
    }
    return path;
}

std::string FileURLFromPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned bytes keep the shift below within the 16 hex digits. UTF-8 is escaped byte by byte:
    // C3 A9 becomes "%C3%A9".
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url.push_back(char(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

// A destination that was entered still gets its exit call when the session is destroyed mid-drag.
DragSession::~DragSession()
{
    if (destination_)
        Leave();
}

View* DragSession::FindDestination(Window* window, Point inWindow) const
{
    if (!window || !window->ContentView())
        return nullptr;
    View* content = window->ContentView();
    View* hit = content->HitTest(content->ConvertPointFromWindow(inWindow));
    std::vector<std::string> offered;
    Pasteboard* pb = info_->GetPasteboard();
    for (uint64_t i = 1; pb && i <= pb->ItemCount(); ++i)
        for (const std::string& t : pb->ItemFlavors(i))
            offered.push_back(t);
    // The innermost view that takes one of the offered types.
    for (View* v = hit; v; v = v->Superview()) {
        // Views without the interface are passed over even if they have registered types, so
        // callers can rely on the cast of the returned view.
        if (!dynamic_cast<DragDestination*>(v))
            continue;
        for (const std::string& wanted : RegisteredDragTypes(v))
            for (const std::string& t : offered)
                if (UtiConformsTo(t, wanted))
                    return v;
    }
    return nullptr;
}

uint32_t DragSession::Move(Window* window, Point inWindow)
{
    info_->SetLocation(window, inWindow);
    View* target = FindDestination(window, inWindow);
    if (target != destination_.get()) {
        if (destination_)
            Leave();
        // The exit handler gets the info by mutable reference, so the location is set again before
        // the new view sees it.
        info_->SetLocation(window, inWindow);
        destination_ = target;
        operation_ =
            target ? dynamic_cast<DragDestination*>(target)->DraggingEntered(*info_) : kDragOperationNone;
        return operation_;
    }
    if (destination_)
        operation_ = dynamic_cast<DragDestination*>(destination_.get())->DraggingUpdated(*info_);
    return operation_;
}

void DragSession::Leave()
{
    // The local reference keeps the view alive through the call, while the session already shows
    // no destination if the handler looks.
    Ref<View> target = std::move(destination_);
    destination_ = nullptr;
    operation_ = kDragOperationNone;
    if (auto* d = dynamic_cast<DragDestination*>(target.get()))
        d->DraggingExited(*info_);
}

bool DragSession::Drop()
{
    Ref<View> target = destination_;
    // A view that last answered no operation gets DraggingExited here, not the prepare and perform
    // calls. Without a target, Leave calls nobody.
    if (!target || operation_ == kDragOperationNone) {
        Leave();
        return false;
    }
    auto* d = dynamic_cast<DragDestination*>(target.get());
    // Cleared before the calls, so the destructor does not send an exit after the drop has ended.
    destination_ = nullptr;
    // A refusal to prepare skips the perform step, but DraggingEnded follows either way.
    bool taken = d->PrepareForDragOperation(*info_) && d->PerformDragOperation(*info_);
    d->DraggingEnded(*info_);
    return taken;
}

} // namespace platform
