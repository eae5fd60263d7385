// The shared-folder operations of the Dropbox client: folders others shared
// that the user may edit, sharing and unsharing by e-mail address, adding a
// shared folder to the user's Dropbox and the members of a shared folder.

#include "core/formats/json_document.h"
#include "core/formats/json_members.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "net/cloud/dropbox.h"
#include "net/cloud/dropbox_internal.h"

#include <cstring>
#include <string>

using namespace dropbox_internal;

namespace {

// The access of a member's tag; -1 for a missing or empty one.
int AccessOf(const LJsonValue* element)
{
    // JsonStringText evidently yields empty text when the tag is absent, so one test on the first
    // character covers both a missing and an empty tag.
    const char* tag = JsonStringText(JsonMember(element, "access_type"), ".tag");
    if (!*tag)
        return -1;
    // Both viewer tags give the same role, so a folder shared here with readOnly, which sends
    // "viewer", reads back as kCloudRoleReader.
    if (std::strcmp(tag, "viewer") == 0 || std::strcmp(tag, "viewer_no_comment") == 0)
        return kCloudRoleReader;
    if (std::strcmp(tag, "editor") == 0)
        return kCloudRoleWriter;
    // Any other non-empty tag lands here, not just "owner". A tag that should mean less than
    // ownership needs its own test above.
    return kCloudRoleOwner;
}

// The people of one "users" or "invitees" array, into list by access.
void TakeMembers(const LJsonValue* people, const char* personMember, CloudPermissionEntry** list)
{
    // A reply without this array adds nothing and is not an error, so the caller can pass both
    // arrays of a page without checking them first.
    if (!people || people->type != kJsonArray)
        return;
    for (uint64_t i = 0; i < people->ElementCount(); ++i) {
        const LJsonValue& element = people->Element(i);
        int access = AccessOf(&element);
        // Both arrays have elements of the same shape except for the name of the object that holds
        // the address: "user" in one, "invitee" in the other. That name is personMember.
        const LJsonValue* email = JsonMember(JsonMember(&element, personMember), "email");
        // A cut address would name someone else.
        if (access < 0 || !email || email->type != kJsonString || email->text.IsEmpty() ||
            email->text.Length() > 259)
            continue;
        auto* member = new CloudPermissionEntry;
        CopyText259(member->email, email->text);
        member->role = access;
        InsertCloudPermissionEntry(list, member);
    }
}

} // namespace

// Fetches the metadata of the path and digs the id out of it. The caller's buffer must hold 260
// bytes. A non-empty id comes only with kCloudDone; every other way out leaves it empty.
int DropboxService::GetSharedFolderId(LTaskContext* ctx, const char* path, char* id)
{
    // Cleared before anything can fail, because ShareFolder looks at the id itself after a failure
    // to decide whether the folder has yet to be shared.
    id[0] = 0;
    LStringLongTemplate<char> reply;
    int result = GetMetadata(ctx, path, &reply);
    if (result != kCloudDone)
        return result;
    LJsonMember root;
    {
        LSubTaskContext sub(ctx, 0.5, 0.5);
        result = ParseReply(&sub, reply, &root);
    }
    if (result != kCloudDone)
        return result;
    const LJsonValue* shared = JsonMember(JsonMember(&root.value, "sharing_info"), "shared_folder_id");
    // 259 bytes and the closing zero just fill the 260-byte buffer. A longer id is refused instead
    // of cut, since a shortened one would no longer name this folder.
    if (!shared || shared->type != kJsonString || shared->text.IsEmpty() || shared->text.Length() > 259)
        return kCloudFailed;
    CopyText259(id, shared->text);
    return kCloudDone;
}

int DropboxService::ListSharedWithMe(LTaskContext* ctx, CloudFileEntry** list)
{
    LStringLongTemplate<char> body;
    {
        LJsonWriter writer(&body);
        writer.BeginObject();
        writer.WriteInteger("limit", 100);
        writer.EndObject();
    }
    // Called for each element of a page's "entries". Returning null leaves out that element alone
    // and the listing goes on.
    auto make = [](const LJsonValue& element) -> CloudFileEntry* {
        // Only folders the user may edit and has not added yet.
        if (std::strcmp(JsonStringText(JsonMember(&element, "access_type"), ".tag"), "editor") != 0)
            return nullptr;
        if (*JsonStringText(&element, "path_lower"))
            return nullptr;
        const LJsonValue* name = JsonMember(&element, "name");
        const LJsonValue* id = JsonMember(&element, "shared_folder_id");
        // The name needs no upper limit because it goes into a string that grows, while the id
        // goes into a fixed buffer and is held to 259 bytes.
        if (!name || name->type != kJsonString || name->text.IsEmpty() || !id || id->type != kJsonString ||
            id->text.IsEmpty() || id->text.Length() > 259)
            return nullptr;
        CloudFileEntry* entry = CloudFileEntry::Create();
        entry->name.assign(name->text.Text(), size_t(name->text.Length()));
        entry->isFolder = 1;
        CopyText259(entry->id, id->text);
        return entry;
    };
    // With false for untilHasMore, the listing ends at the first page without a cursor; "has_more"
    // is not consulted.
    return ListPages(ctx, "/2/sharing/list_folders", "/2/sharing/list_folders/continue", body, false, make, list);
}

// The key and value are ignored: the result is the same list that ListSharedWithMe gives, so a
// caller that needs the property matched must do that itself.
int DropboxService::ListSharedWithMeWithProperty(LTaskContext* ctx, CloudFileEntry** list, const char*,
                                                 const char*)
{
    return ListSharedWithMe(ctx, list);
}

// Works in up to two stages: find the folder's shared id, turning the folder into a shared one if
// it has none, then add the address as a member under that id. A folder that is already shared
// goes straight to the second stage.
int DropboxService::ShareFolder(LTaskContext* ctx, const char* folderPath, const char* email,
                                const char* message, bool readOnly)
{
    char id[260];
    int result;
    {
        LSubTaskContext sub(ctx, 0, 0.1);
        result = GetSharedFolderId(&sub, folderPath, id);
    }
    // Only a cancellation ends the work here. Any other failure has left the id empty and leads
    // into the block below, where the result of the share request replaces this one.
    if (result == kCloudCancelled)
        return result;
    if (!id[0]) {
        // Not shared yet: it becomes a shared folder first.
        LSubTaskContext sub(ctx, 0, 0.1);
        LStringLongTemplate<char> status;
        status.Format("Sharing folder \"%s\" to \"%s\"", CloudPathTitle(folderPath).c_str(),
                      email ? email : "");
        sub.SetStatusText(status.Text(), 0);
        // DropboxPath returns its string by value. Keeping it in a named variable keeps the
        // pointer taken from it valid until the body is written. For example, "Docs" becomes
        // "/Docs".
        const std::string pathWhole = DropboxPath(folderPath);
        const char* path = pathWhole.c_str();
        LStringLongTemplate<char> body;
        {
            LJsonWriter writer(&body);
            writer.BeginObject();
            writer.WriteString("path", path);
            writer.EndObject();
        }
        LStringLongTemplate<char> reply;
        {
            LSubTaskContext request(&sub, 0, 0.3);
            result = PostApi(&request, "/2/sharing/share_folder", body, &reply);
        }
        if (result != kCloudDone)
            return result;
        LJsonMember root;
        {
            LSubTaskContext parse(&sub, 0.3, 0.3);
            result = ParseReply(&parse, reply, &root);
        }
        if (result != kCloudDone)
            return result;
        const LJsonValue* shared = JsonMember(&root.value, "shared_folder_id");
        if (!shared || shared->type != kJsonString || shared->text.IsEmpty() || shared->text.Length() > 259)
            return kCloudFailed;
        // From here on the id is filled whichever way it was found, so the member request below
        // need not know whether the folder was shared just now.
        CopyText259(id, shared->text);
    }

    LStringLongTemplate<char> body;
    {
        LJsonWriter writer(&body);
        writer.BeginObject();
        writer.WriteString("shared_folder_id", id);
        writer.WriteString("custom_message", message ? message : "");
        // One member per call. The inner object holds the address under the tag "email", and
        // "access_level" stands beside that object, not in it, so the order of the EndObject calls
        // matters.
        writer.BeginArray("members");
        writer.BeginObject();
        writer.BeginObject("member");
        writer.WriteString(".tag", "email");
        writer.WriteString("email", email ? email : "");
        writer.EndObject();
        writer.WriteString("access_level", readOnly ? "viewer" : "editor");
        writer.EndObject();
        writer.EndArray();
        writer.EndObject();
    }
    LSubTaskContext request(ctx, 0.6, 0.2);
    LStringLongTemplate<char> reply;
    return PostApi(&request, "/2/sharing/add_folder_member", body, &reply);
}

// Removes one address from a shared folder. Unlike ShareFolder, it stops when no shared id is
// found, as there is then no membership to remove.
int DropboxService::UnshareFolder(LTaskContext* ctx, const char* folderPath, const char* email)
{
    LStringLongTemplate<char> status;
    status.Format("Unsharing folder %s from %s", CloudPathTitle(folderPath).c_str(), email ? email : "");
    ctx->SetStatusText(status.Text(), 0);
    char id[260];
    int result;
    {
        LSubTaskContext sub(ctx, 0, 0.33);
        result = GetSharedFolderId(&sub, folderPath, id);
    }
    if (result != kCloudDone)
        return result;
    LStringLongTemplate<char> body;
    {
        LJsonWriter writer(&body);
        writer.BeginObject();
        writer.WriteString("shared_folder_id", id);
        writer.BeginObject("member");
        writer.WriteString(".tag", "email");
        writer.WriteString("email", email ? email : "");
        writer.EndObject();
        // With false, the removed member does not keep a copy of the folder.
        writer.WriteBool("leave_a_copy", false);
        writer.EndObject();
    }
    LSubTaskContext request(ctx, 0.33, 0.33);
    LStringLongTemplate<char> reply;
    return PostApi(&request, "/2/sharing/remove_folder_member", body, &reply);
}

// Two steps: mount the shared folder, which puts it at the root, then move it to path. If the move
// fails, the mount is not undone and the folder stays at the root.
int DropboxService::AddSharedItem(LTaskContext* ctx, CloudFileEntry* entry, const char* path)
{
    if (!entry)
        return kCloudFailed;
    int result;
    {
        LSubTaskContext sub(ctx, 0, 0.5);
        sub.SetStatusText("Mounting folder", 0);
        LStringLongTemplate<char> body;
        {
            LJsonWriter writer(&body);
            writer.BeginObject();
            // This is the shared folder id that ListSharedWithMe stored in the entry, not a path:
            // the folder has no path in the user's Dropbox until it is mounted.
            writer.WriteString("shared_folder_id", entry->id);
            writer.EndObject();
        }
        LSubTaskContext request(&sub, 0, 0.5);
        LStringLongTemplate<char> reply;
        result = PostApi(&request, "/2/sharing/mount_folder", body, &reply);
    }
    if (result != kCloudDone)
        return result;
    // A mounted folder lies at the root under its name.
    std::string mounted = std::string("/") + entry->name;
    // For an entry named "Plans" and the path "/Work/Plans", the move goes from "/Plans" to
    // "/Work/Plans".
    return MoveItemAlt(ctx, mounted.c_str(), path);
}

// Collects members page by page straight into list, which is not emptied first. If a later page
// fails, the entries from earlier pages remain in it along with the error result.
int DropboxService::GetFolderPermissions(LTaskContext* ctx, const char* folderPath,
                                         CloudPermissionEntry** list)
{
    ctx->BeginIndeterminateProgress();
    char id[260];
    int result = GetSharedFolderId(ctx, folderPath, id);
    LStringLongTemplate<char> body;
    if (result == kCloudDone) {
        LJsonWriter writer(&body);
        writer.BeginObject();
        writer.WriteString("shared_folder_id", id);
        writer.WriteInteger("limit", 1000);
        writer.EndObject();
    }
    const char* endpoint = "/2/sharing/list_folder_members";
    // Without a shared id the loop is not entered. Inside it, failures leave by break and not by
    // return, so that the indeterminate progress begun above is always ended.
    while (result == kCloudDone) {
        LStringLongTemplate<char> reply;
        result = PostApi(ctx, endpoint, body, &reply);
        if (result != kCloudDone)
            break;
        LJsonMember root;
        result = ParseReply(ctx, reply, &root);
        if (result != kCloudDone)
            break;
        TakeMembers(JsonMember(&root.value, "users"), "user", list);
        TakeMembers(JsonMember(&root.value, "invitees"), "invitee", list);
        const char* cursor = JsonStringText(&root.value, "cursor");
        // A missing or empty cursor marks the last page, and result is still kCloudDone at this
        // point.
        if (!*cursor)
            break;
        // Later requests carry the cursor alone and go to the continue endpoint, so body and
        // endpoint must change together.
        body = CursorBody(cursor);
        endpoint = "/2/sharing/list_folder_members/continue";
    }
    ctx->EndIndeterminateProgress();
    return result;
}
