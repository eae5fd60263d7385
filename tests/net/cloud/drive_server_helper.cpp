#include "tests/net/cloud/drive_server_helper.h"

#include "core/formats/json_document.h"
#include "core/net/http_request.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/cloud/google_auth.h"
#include "platform/crypto/sha256.h"
#include "platform/net/tls_client.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace drivetest {

namespace {

// Items of these two types have no content of their own: they get no head revision when inserted
// and no fileSize in their JSON.
constexpr const char* kFolderType = "application/vnd.google-apps.folder";
constexpr const char* kShortcutType = "application/vnd.google-apps.shortcut";

// Only quotes and backslashes are escaped. Control characters pass through unchanged, so titles
// used in tests must not contain them.
std::string JsonEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The extra headers replace the default content type rather than adding to it. They must end with
// a line break of their own, because Content-Length follows directly.
void Answer(nettest::TestPeer& peer, int status, const std::string& body,
            const std::string& extra = "Content-Type: application/json\r\n")
{
    peer.Write("HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string Path(const std::string& target)
{
    return target.substr(0, target.find('?'));
}

// The text of a quoted literal of a Drive query at pos (just after the
// opening quote), with \' and \\ undone; pos moves past the closing quote.
std::string Literal(const std::string& q, size_t* pos)
{
    // For example, it\'s' yields it's and leaves pos after the last quote. A literal without a
    // closing quote runs to the end of q.
    std::string out;
    size_t i = *pos;
    for (; i < q.size() && q[i] != '\''; ++i) {
        if (q[i] == '\\' && i + 1 < q.size())
            ++i;
        out += q[i];
    }
    *pos = i + 1;
    return out;
}

// The literal that follows marker in q, or "" with found false.
std::string LiteralAfter(const std::string& q, const std::string& marker, bool* found = nullptr)
{
    size_t at = q.find(marker);
    if (found)
        *found = at != std::string::npos;
    if (at == std::string::npos)
        return "";
    // The marker has to include the opening quote, as in title=', since Literal starts right
    // behind it. The found flag tells an empty literal from a missing one.
    size_t pos = at + marker.size();
    return Literal(q, &pos);
}

std::string ItemJson(const Item& item)
{
    std::string json = "{\"id\":\"" + JsonEscape(item.id) + "\",\"title\":\"" + JsonEscape(item.title) +
                       "\",\"mimeType\":\"" + item.mimeType + "\",\"headRevisionId\":\"" + item.headRevision +
                       "\",\"parents\":[{\"id\":\"" + item.parent +
                       "\",\"isRoot\":" + (item.parent == "root" ? "true" : "false") + "}]";
    // The size is sent as a quoted string, the way Drive v2 writes 64-bit numbers: 1000 bytes
    // become "1000".
    if (item.mimeType != kFolderType && item.mimeType != kShortcutType)
        json += ",\"fileSize\":\"" + std::to_string(item.content.size()) + "\"";
    if (item.mimeType == kShortcutType)
        json += ",\"shortcutDetails\":{\"targetId\":\"" + item.targetId + "\",\"targetMimeType\":\"" +
                item.targetMime + "\"}";
    return json + "}";
}

// Computes the S256 code challenge for a verifier, so that the token request can be checked
// against the challenge kept from the sign-in request.
std::string PkceOf(const std::string& verifier)
{
    uint8_t digest[platform::kSha256Size];
    platform::Sha256Bytes(verifier.data(), verifier.size(), digest);
    unsigned char out[64] = {};
    // The 32 digest bytes become 44 base64 characters and a null, which fit in the 64 bytes. The
    // last character is one = of padding; without it the challenge has 43.
    EVP_EncodeBlock(out, digest, sizeof digest);
    std::string s = reinterpret_cast<char*>(out);
    // The challenge uses the URL-safe base64 alphabet, which has - and _ in place of + and /.
    for (char& c : s)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    s.erase(std::remove(s.begin(), s.end(), '='), s.end());
    return s;
}

} // namespace

std::string FetchRedirect(const std::string& pageUrl)
{
    LNullTaskContext quiet;
    // The buffer starts out zeroed, so the search below also ends properly when the request fails
    // and writes nothing; the result is then an empty string.
    std::vector<char> answer(16384);
    HttpGetToBuffer(&quiet, pageUrl.c_str(), answer.data(), answer.size(), 10000);
    const char* location = std::strstr(answer.data(), "Location: ");
    if (!location)
        return "";
    // The 10 skips "Location: " itself, and the value runs up to the end of its header line.
    return std::string(location + 10, std::strcspn(location + 10, "\r\n"));
}

namespace {
std::mutex gBrowsersLock;
std::vector<std::thread> gBrowsers;
} // namespace

// Each thread started here must be joined through JoinBrowsers before the program ends, because
// destroying a thread that is still joinable terminates the process.
void StartBrowser(std::function<void()> work)
{
    std::lock_guard<std::mutex> hold(gBrowsersLock);
    gBrowsers.emplace_back(std::move(work));
}

void JoinBrowsers()
{
    std::vector<std::thread> started;
    {
        std::lock_guard<std::mutex> hold(gBrowsersLock);
        // The threads are taken out under the lock but joined without it, so a running one can
        // still call StartBrowser. Threads added that way wait for the next JoinBrowsers.
        started.swap(gBrowsers);
    }
    for (std::thread& t : started)
        t.join();
}

// Turns + into a blank and %26 into &. A % without two hex digits behind it, as in %4 at the end
// or %zz, is kept as it stands.
std::string UrlDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && isxdigit(text[i + 1]) &&
                   isxdigit(text[i + 2])) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string QueryValue(const std::string& target, const std::string& name)
{
    size_t q = target.find('?');
    // Text without a question mark is taken as a query as a whole. Form bodies are passed with a ?
    // put in front, so that a question mark inside the body doesn't cut off its start.
    std::string query = q == std::string::npos ? target : target.substr(q + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        std::string pair = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = pair.find('=');
        // The pairs are split before they are decoded, so an escaped & or = inside a value doesn't
        // divide it. The first match wins, and a name without = gives the same empty string as a
        // missing name.
        if (UrlDecode(pair.substr(0, eq)) == name)
            return eq == std::string::npos ? "" : UrlDecode(pair.substr(eq + 1));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return "";
}

namespace {
nettest::TestAuthority& Authority()
{
    // Made on first use and kept for the whole process, so servers started by different tests
    // share one authority.
    static nettest::TestAuthority authority("Drive Test Authority");
    return authority;
}
} // namespace

SSL_CTX* FakeDrive::MakeServerContext()
{
    // For further servers that a test runs itself: the certificate comes from the authority the
    // client was told to trust, and it names the address the client connects to.
    return Authority().MakeServerContext("IP:127.0.0.1");
}

FakeDrive::FakeDrive()
{
    nettest::TestAuthority& authority = Authority();
    pem_ = authority.WritePem(folder_.path(), "ca.pem");
    // The client must trust the test authority before its first connection, or the TLS handshake
    // with this server fails.
    platform::SetTlsExtraTrustFile(pem_.c_str());
    // The server starts last because its handler uses this object and may be called as soon as the
    // server runs.
    server_ = std::make_unique<nettest::TestServer>(
        [this](nettest::TestPeer& peer, const nettest::TestRequest& request) { Handle(peer, request); },
        authority.MakeServerContext("IP:127.0.0.1"));
}

FakeDrive::~FakeDrive()
{
    // The server goes first, while the items and the mutex that Handle uses still exist. The trust
    // setting is process-wide and has to be cleared for later tests.
    server_.reset();
    platform::SetTlsExtraTrustFile(nullptr);
}

// Takes no lock: the callers already hold the mutex, and locking it a second time on the same
// thread would deadlock.
std::string FakeDrive::NewId()
{
    return "id" + std::to_string(nextId_++);
}

std::string FakeDrive::Insert(Item item)
{
    std::lock_guard<std::mutex> lock(mutex);
    item.id = NewId();
    if (item.mimeType != kFolderType && item.mimeType != kShortcutType)
        item.headRevision = "rev-" + item.id;
    items_[item.id] = item;
    // Listings and Items follow order_, so results come in the order of insertion and the paging
    // stays stable.
    order_.push_back(item.id);
    return item.id;
}

std::string FakeDrive::AddFolder(const std::string& title, const std::string& parent)
{
    Item item;
    item.title = title;
    item.parent = parent;
    item.mimeType = kFolderType;
    return Insert(item);
}

std::string FakeDrive::AddFile(const std::string& title, const std::string& parent,
                               const std::string& content)
{
    Item item;
    item.title = title;
    item.parent = parent;
    item.mimeType = "audio/wav";
    item.content = content;
    return Insert(item);
}

// The target's type is taken as given and not looked up, so a test can make a shortcut to an item
// that doesn't exist.
std::string FakeDrive::AddShortcut(const std::string& title, const std::string& parent,
                                   const std::string& targetId, const std::string& targetMime)
{
    Item item;
    item.title = title;
    item.parent = parent;
    item.mimeType = kShortcutType;
    item.targetId = targetId;
    item.targetMime = targetMime;
    return Insert(item);
}

void FakeDrive::AddPermission(const std::string& id, const std::string& email, const std::string& role)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The id must come from one of the Add calls. An unknown one would create a blank item that is
    // missing from order_ and so from the listings.
    items_[id].permissions.emplace_back(email, role);
}

Item FakeDrive::Get(const std::string& id)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = items_.find(id);
    // Returns a copy, which the test can read without the lock; an unknown id gives a default
    // item. Trashed items are still found.
    return it == items_.end() ? Item{} : it->second;
}

std::vector<Item> FakeDrive::Items()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Item> all;
    for (const std::string& id : order_)
        all.push_back(items_[id]);
    return all;
}

std::vector<nettest::TestRequest> FakeDrive::RequestsTo(const std::string& method, const std::string& prefix)
{
    std::vector<nettest::TestRequest> out;
    for (auto& r : Requests())
        if (r.method == method && r.target.compare(0, prefix.size(), prefix) == 0)
            out.push_back(r);
    return out;
}

void FakeDrive::Handle(nettest::TestPeer& peer, const nettest::TestRequest& request)
{
    // Held until the answer is written, so requests are handled one at a time and the pointers and
    // references into items_ below stay valid.
    std::unique_lock<std::mutex> lock(mutex);
    const std::string& target = request.target;
    std::string path = Path(target);
    // Any bearer token will do; its value isn't compared. Tests that care about the token have to
    // look at the recorded requests.
    bool authorized = request.headers.count("authorization") &&
                      request.headers.at("authorization").compare(0, 7, "Bearer ") == 0;

    if (path == "/o/oauth2/v2/auth") {
        // Kept for the token request, whose verifier must hash to this value. If a test sets
        // redirectCode to something other than code, the redirect delivers a code that the
        // exchange then refuses.
        lastChallenge = QueryValue(target, "code_challenge");
        std::string location =
            "orvo.klangor:googleauth?code=" + (redirectCode.empty() ? code : redirectCode) +
            "&state=" + QueryValue(target, "state");
        Answer(peer, 302, "", "Location: " + location + "\r\n");
        return;
    }
    // Answered before the bearer check, since a client asking for its first token has none to
    // send.
    if (path == "/token") {
        std::string grant = QueryValue("?" + request.body, "grant_type");
        if (grant == "refresh_token" && QueryValue("?" + request.body, "refresh_token") == refreshToken)
            Answer(peer, 200, tokenAnswer);
        else if (grant == "authorization_code" && QueryValue("?" + request.body, "code") == code &&
                 PkceOf(QueryValue("?" + request.body, "code_verifier")) == lastChallenge)
            Answer(peer, 200, codeAnswer);
        else
            Answer(peer, 400, R"({"error":"invalid_grant"})");
        return;
    }
    if (!authorized) {
        Answer(peer, 401, R"({"error":"unauthorized"})");
        return;
    }

    static const std::string kUpload = "/upload/drive/v2/files";
    if (path.compare(0, kUpload.size(), kUpload) == 0) {
        uploadBodyBytes = request.body.size();
        // The metadata part, then the content part.
        size_t metaStart = request.body.find("\r\n\r\n");
        // The metadata part is expected to end with an empty line before the next boundary. If an
        // earlier search failed, the offset wraps around, which does no harm because the check
        // below rejects the body.
        size_t metaEnd = request.body.find("\r\n\r\n--", metaStart + 4);
        size_t contentStart = request.body.find("\r\n\r\n", metaEnd + 4);
        // Searching from the end finds the closing boundary even when the content itself contains
        // a line starting with two dashes.
        size_t contentEnd = request.body.rfind("\r\n--");
        if (metaStart == std::string::npos || metaEnd == std::string::npos ||
            contentStart == std::string::npos || contentEnd == std::string::npos ||
            contentEnd < contentStart + 4) {
            Answer(peer, 400, "{}");
            return;
        }
        LJsonMember meta;
        LJsonParser parser;
        LNullTaskContext quiet;
        parser.Parse(&quiet, &meta, request.body.substr(metaStart + 4, metaEnd - metaStart - 4).c_str());
        const LJsonMember* title = meta.value.FindMember("title");
        const LJsonMember* parents = meta.value.FindMember("parents");
        Item item;
        if (path.size() > kUpload.size()) {
            // An id after the upload path means new content for that item. Starting from the
            // stored item keeps its id, type, properties and permissions, and also its parent if
            // the metadata names none.
            item = items_[path.substr(kUpload.size() + 1)];
        } else {
            item.id = NewId();
            item.mimeType = "audio/wav";
            order_.push_back(item.id);
        }
        item.title = title ? title->value.text.Text() : "";
        if (parents && parents->value.ElementCount())
            item.parent = parents->value.Element(0).FindMember("id")->value.text.Text();
        item.content = request.body.substr(contentStart + 4, contentEnd - contentStart - 4);
        // The size is part of the revision, as in rev-id3-1000, so a new size gives a new
        // revision, while two uploads of equal size to one item share theirs.
        item.headRevision = "rev-" + item.id + "-" + std::to_string(item.content.size());
        items_[item.id] = item;
        if (uploadAnswerUnframed)
            peer.Write(
                "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"alternateLink\":\"https://drive.test/u\"}");
        else if (!uploadAnswerOverride.empty())
            Answer(peer, 200, uploadAnswerOverride);
        else
            Answer(peer, 200,
                   "{\"id\":\"" + item.id + "\",\"alternateLink\":\"https://drive.test/file/" + item.id +
                       "\"}");
        return;
    }

    static const std::string kPermissionIds = "/drive/v2/permissionIds/";
    // An address is known only if some item has been shared with it. The id is perm- plus the
    // address, the form that the DELETE branch below compares with.
    if (path.compare(0, kPermissionIds.size(), kPermissionIds) == 0) {
        std::string email = UrlDecode(path.substr(kPermissionIds.size()));
        for (auto& [id, item] : items_)
            for (auto& p : item.permissions)
                if (p.first == email) {
                    Answer(peer, 200, "{\"id\":\"perm-" + email + "\"}");
                    return;
                }
        Answer(peer, 404, R"({"error":"notFound"})");
        return;
    }

    static const std::string kFiles = "/drive/v2/files";
    if (path.compare(0, kFiles.size(), kFiles) != 0) {
        Answer(peer, 404, "{}");
        return;
    }
    std::string rest = path.substr(kFiles.size()); // "", "/<id>", "/<id>/<verb>..."
    std::string id, verb, tail;
    if (!rest.empty()) {
        size_t slash = rest.find('/', 1);
        id = UrlDecode(rest.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
        if (slash != std::string::npos) {
            std::string after = rest.substr(slash + 1);
            size_t s2 = after.find('/');
            verb = after.substr(0, s2);
            if (s2 != std::string::npos)
                tail = UrlDecode(after.substr(s2 + 1));
        }
    }
    LJsonMember body;
    if (!request.body.empty()) {
        LJsonParser parser;
        LNullTaskContext quiet;
        parser.Parse(&quiet, &body, request.body.c_str());
    }
    auto text = [&](const char* name) {
        const LJsonMember* m = body.value.FindMember(name);
        return std::string(m ? m->value.text.Text() : "");
    };

    if (request.method == "GET" && id.empty()) {
        std::string q = QueryValue(target, "q");
        // The query text selects one of three listings: folders and shortcuts of the whole drive,
        // shared items, or the children of the parent quoted at the start. Title and property
        // conditions then narrow the chosen one.
        bool folderListing = q.find("mimeType='application/vnd.google-apps.folder' or") != std::string::npos;
        bool shared = q.compare(0, 12, "sharedWithMe") == 0;
        // Reading q[0] is defined for an empty string too and gives a null character, so a request
        // without a query gets an empty parent.
        std::string parent = q[0] == '\'' ? LiteralAfter(q, "'") : "";
        bool hasTitle = false;
        std::string title = LiteralAfter(q, "title='", &hasTitle);
        bool hasProperty = false;
        std::string key = LiteralAfter(q, "key='", &hasProperty);
        std::string value = LiteralAfter(q, "value='");
        std::vector<const Item*> matches;
        for (const std::string& itemId : order_) {
            const Item& item = items_[itemId];
            if (item.trashed)
                continue;
            if (folderListing) {
                if (item.mimeType != kFolderType && item.mimeType != kShortcutType)
                    continue;
            } else if (shared) {
                if (!item.sharedWithMe)
                    continue;
            } else if (item.parent != parent) {
                continue;
            }
            // A title condition never matches a folder, so a folder with the same name as a file
            // doesn't turn up in the search for the file.
            if (hasTitle && (item.title != title || item.mimeType == kFolderType))
                continue;
            if (hasProperty && std::find(item.properties.begin(), item.properties.end(),
                                         std::make_pair(key, value)) == item.properties.end())
                continue;
            matches.push_back(&item);
        }
        // The page token is simply the offset of the next match. With 5 matches and a pageSize of
        // 2, the tokens are 2 and 4, and the third page has none; a missing token reads as 0.
        size_t start = size_t(std::atoi(QueryValue(target, "pageToken").c_str()));
        // The token is sent only if the client lists it in fields. A client that forgets to ask
        // gets one page and no sign that there is more.
        bool pages = QueryValue(target, "fields").find("nextPageToken") != std::string::npos;
        size_t end = std::min(matches.size(), start + pageSize);
        std::string json = "{";
        if (pages && end < matches.size())
            json += "\"nextPageToken\":\"" + std::to_string(end) + "\",";
        json += "\"items\":[";
        for (size_t i = start; i < end; ++i)
            json += (i > start ? "," : "") + ItemJson(*matches[i]);
        Answer(peer, 200, json + "]}");
        return;
    }
    if (request.method == "POST" && id.empty()) { // a folder or a shortcut
        const LJsonMember* parents = body.value.FindMember("parents");
        Item item;
        item.id = NewId();
        item.title = text("title");
        item.mimeType = text("mimeType");
        if (parents && parents->value.ElementCount())
            item.parent = parents->value.Element(0).FindMember("id")->value.text.Text();
        if (const LJsonMember* details = body.value.FindMember("shortcutDetails")) {
            item.targetId = details->value.FindMember("targetId")->value.text.Text();
            // Unlike AddShortcut, this looks up the target's type among the stored items and
            // leaves it empty for an unknown target.
            auto target = items_.find(item.targetId);
            item.targetMime = target == items_.end() ? "" : target->second.mimeType;
        }
        items_[item.id] = item;
        order_.push_back(item.id);
        Answer(peer, 200, "{\"id\":\"" + item.id + "\"}");
        return;
    }
    // The remaining requests need an existing item. Trashed ones are still found by id, since
    // trashing only sets a flag that the listings check.
    auto found = items_.find(id);
    if (found == items_.end()) {
        Answer(peer, 404, R"({"error":"notFound"})");
        return;
    }
    Item& item = found->second;
    if (request.method == "GET" && verb.empty()) {
        if (QueryValue(target, "alt") == "media" && !redirectMediaTo.empty())
            Answer(peer, 302, "", "Location: " + redirectMediaTo + "\r\n");
        else if (QueryValue(target, "alt") == "media")
            Answer(peer, 200, item.content, "Content-Type: application/octet-stream\r\n");
        else
            Answer(peer, 200,
                   "{\"id\":\"" + item.id + "\",\"alternateLink\":\"https://drive.test/open/" + item.id +
                       "\"}");
        return;
    }
    if (request.method == "POST" && verb == "trash") {
        item.trashed = true;
        Answer(peer, 200, ItemJson(item));
        return;
    }
    if (request.method == "POST" && verb == "copy") {
        // Content, revision, properties and permissions carry over to the copy; only the id, title
        // and parent are new.
        Item copy = item;
        copy.id = NewId();
        copy.title = text("title");
        const LJsonMember* parents = body.value.FindMember("parents");
        copy.parent = parents->value.Element(0).FindMember("id")->value.text.Text();
        items_[copy.id] = copy;
        order_.push_back(copy.id);
        Answer(peer, 200, ItemJson(copy));
        return;
    }
    if (request.method == "PUT" && verb.empty()) {
        // An item has one parent, and it changes only if removeParents names the current one.
        // Otherwise the answer is still 200 with the item unchanged, so a test of a move must
        // check the parent.
        if (QueryValue(target, "removeParents") == item.parent)
            item.parent = QueryValue(target, "addParents");
        Answer(peer, 200, ItemJson(item));
        return;
    }
    if (request.method == "POST" && verb == "properties") {
        item.properties.emplace_back(text("key"), text("value"));
        Answer(peer, 200, "{}");
        return;
    }
    if (request.method == "POST" && verb == "permissions") {
        // A link open to everyone has no address, so the word anyone is stored in its place.
        item.permissions.emplace_back(text("type") == "anyone" ? "anyone" : text("value"), text("role"));
        Answer(peer, 200, "{\"id\":\"perm\"}");
        return;
    }
    if (request.method == "GET" && verb == "permissions") {
        std::string json = "{\"items\":[";
        for (size_t i = 0; i < item.permissions.size(); ++i)
            json += std::string(i ? "," : "") + "{\"emailAddress\":\"" + item.permissions[i].first +
                    "\",\"role\":\"" + item.permissions[i].second + "\"}";
        Answer(peer, 200, json + "]}");
        return;
    }
    if (request.method == "DELETE" && verb == "permissions") {
        auto& list = item.permissions;
        size_t before = list.size();
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](auto& p) { return "perm-" + p.first == tail; }),
            list.end());
        // An unchanged list size means that nobody had this permission id, which gives 404; a
        // removal gives 204 with an empty body.
        Answer(peer, before == list.size() ? 404 : 204, "");
        return;
    }
    Answer(peer, 400, R"({"error":"badRequest"})");
}

void DriveFixture::SetUp()
{
    // The sandbox comes first, so that the server addresses and tokens written below go into it.
    // Accounts, token and API requests all go to the one test server.
    SettingsSandbox::SetUp();
    drive = std::make_unique<FakeDrive>();
    for (const char* name : {"GoogleAccounts", "GoogleToken", "GoogleApi"})
        WriteSettingString(kSettingsCurrentUser, "Servers", name, drive->hostPort().c_str());
    StoreTokens(GoogleScopeText(0), 3600);
}

void DriveFixture::TearDown()
{
    drive.reset();
    // The clock is process-wide, so one set by a test would otherwise carry over into the next.
    SetGoogleAuthClock(nullptr);
    SettingsSandbox::TearDown();
}

void DriveFixture::StoreTokens(const std::string& scopes, int64_t expiresIn)
{
    WriteEncipheredSetting(kGoogleDriveAuthSection, "AccessToken", "access-0");
    // The refresh token is the one the server's token request accepts, so a renewal works without
    // a sign-in. A negative expiresIn stores an access token that has already run out.
    WriteEncipheredSetting(kGoogleDriveAuthSection, "RefreshToken", drive->refreshToken.c_str());
    WriteSettingString(kSettingsCurrentUser, kGoogleDriveAuthSection, "Scopes", scopes.c_str());
    SetAccessTokenExpiry(kGoogleDriveAuthSection, GoogleAuthNow() + expiresIn);
}

bool RecordingContext::IsCancelled()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++tests;
    // Each call counts, including those made by Wait. With cancelAfterTests at 3 the third call is
    // the first to report a cancel; a negative value turns this off.
    return cancelled || (cancelAfterTests >= 0 && tests >= cancelAfterTests);
}

// Waits in slices of 20 ms so that pump can run and a cancel is noticed in between. The limit
// counts slices, not clock time: 50 ms ends after the fourth slice, and even 0 waits for one.
int RecordingContext::Wait(const LSignalObject& signal, uint32_t ms)
{
    for (uint32_t waited = 0;; waited += 20) {
        if (pump)
            pump();
        int result = LNullTaskContext::Wait(signal, 20);
        if (result == kWaitReady)
            return result;
        if (IsCancelled())
            return kWaitCancelled;
        if (ms != kWaitForever && waited >= ms)
            return kWaitTimedOut;
    }
}

void RecordingContext::SetStatusText(const char* text, int line)
{
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(std::to_string(line) + text);
}

void RecordingContext::ShowMessage(const char* text)
{
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(text);
}

void RecordingContext::SetProgress(double fraction)
{
    std::lock_guard<std::mutex> lock(mutex);
    progress.push_back(fraction);
    // Cancels from within the progress report itself, which lets a test stop a transfer at a
    // chosen point; the next IsCancelled call reports it.
    if (fraction >= cancelAtProgress)
        cancelled = true;
}

} // namespace drivetest
