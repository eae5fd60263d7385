#include "tests/net/cloud/onedrive_server_helper.h"

#include "core/formats/json_document.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/cloud/cloud_service.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/microsoft_auth.h"
#include "platform/crypto/sha256.h"
#include "platform/net/tls_client.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace onedrivetest {

namespace {

using drivetest::QueryValue;
using drivetest::UrlDecode;

void Answer(nettest::TestPeer& peer, int status, const std::string& body,
            const std::string& extra = "Content-Type: application/json\r\n")
{
    peer.Write("HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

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

std::string PkceOf(const std::string& verifier)
{
    uint8_t digest[platform::kSha256Size];
    platform::Sha256Bytes(verifier.data(), verifier.size(), digest);
    unsigned char out[64] = {};
    EVP_EncodeBlock(out, digest, sizeof digest);
    std::string s = reinterpret_cast<char*>(out);
    for (char& c : s)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    s.erase(std::remove(s.begin(), s.end(), '='), s.end());
    return s;
}

std::string Parent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

nettest::TestAuthority& Authority()
{
    static nettest::TestAuthority authority("OneDrive Test Authority");
    return authority;
}

int64_t FixedClock()
{
    return kNow;
}

} // namespace

std::string EncodedPath(const std::string& path)
{
    std::string out = "/v1.0/me/drive/root:";
    CloudUrlEncodeAppend(&out, path.c_str());
    return out + ":";
}

FakeOneDrive::FakeOneDrive()
{
    std::string pem = Authority().WritePem(folder_.path(), "ca.pem");
    platform::SetTlsExtraTrustFile(pem.c_str());
    items_["/"] = Item{true, ""};
    server_ = std::make_unique<nettest::TestServer>(
        [this](nettest::TestPeer& peer, const nettest::TestRequest& request) { Handle(peer, request); },
        Authority().MakeServerContext("IP:127.0.0.1"));
    contentHost_ = std::make_unique<nettest::TestServer>(
        [this](nettest::TestPeer& peer, const nettest::TestRequest& request) {
            HandleContentHost(peer, request);
        },
        Authority().MakeServerContext("IP:127.0.0.1"));
}

FakeOneDrive::~FakeOneDrive()
{
    server_.reset();
    contentHost_.reset();
    platform::SetTlsExtraTrustFile(nullptr);
}

void FakeOneDrive::Put(const std::string& path, const Item& item)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!items_.count(path))
        order_.push_back(path);
    items_[path] = item;
}

bool FakeOneDrive::Has(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    return items_.count(path) > 0;
}

Item FakeOneDrive::Get(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto it = items_.find(path);
    return it == items_.end() ? Item{} : it->second;
}

std::vector<nettest::TestRequest> FakeOneDrive::RequestsTo(const std::string& method,
                                                           const std::string& prefix)
{
    std::vector<nettest::TestRequest> out;
    for (auto& r : Requests())
        if (r.method == method && r.target.compare(0, prefix.size(), prefix) == 0)
            out.push_back(r);
    return out;
}

std::string FakeOneDrive::ItemJson(const std::string& path, const Item& item)
{
    std::string json =
        "{\"id\":\"id-" + JsonEscape(UrlDecode(path)) + "\",\"name\":\"" + JsonEscape(NameOf(path)) + "\"";
    if (item.folder)
        json += ",\"folder\":{\"childCount\":0}";
    else
        json += ",\"file\":{},\"size\":" + std::to_string(item.content.size());
    return json + "}";
}

void FakeOneDrive::HandleContentHost(nettest::TestPeer& peer, const nettest::TestRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    // "/download/<encoded path>?tempauth=..."
    std::string target = request.target.substr(0, request.target.find('?'));
    std::string path = UrlDecode(target.substr(std::strlen("/download")));
    auto it = items_.find(path);
    if (request.method != "GET" || it == items_.end() || QueryValue(request.target, "tempauth").size() < 300)
        Answer(peer, 404, "{}");
    else
        Answer(peer, 200, it->second.content, "Content-Type: application/octet-stream\r\n");
}

void FakeOneDrive::Handle(nettest::TestPeer& peer, const nettest::TestRequest& request)
{
    std::unique_lock<std::mutex> lock(mutex);
    const std::string& target = request.target;
    std::string path = target.substr(0, target.find('?'));
    std::string bearer;
    if (request.headers.count("authorization") &&
        request.headers.at("authorization").compare(0, 7, "Bearer ") == 0)
        bearer = request.headers.at("authorization").substr(7);
    bool authorized = std::find(validTokens.begin(), validTokens.end(), bearer) != validTokens.end();

    if (path == "/consumers/oauth2/v2.0/authorize") {
        lastChallenge = QueryValue(target, "code_challenge");
        std::string location = std::string("orvo.klangor://msauth") + (slashBeforeQuery ? "/" : "") +
                               "?code=" + code + "&state=" + QueryValue(target, "state");
        Answer(peer, 302, "", "Location: " + location + "\r\n");
        return;
    }
    if (path == "/consumers/oauth2/v2.0/token") {
        std::string form = "?" + request.body;
        std::string grant = QueryValue(form, "grant_type");
        if (grant == "refresh_token" && QueryValue(form, "refresh_token") == refreshToken)
            Answer(peer, 200, refreshAnswer);
        else if (grant == "authorization_code" && QueryValue(form, "code") == code &&
                 PkceOf(QueryValue(form, "code_verifier")) == lastChallenge)
            Answer(peer, 200, codeAnswer);
        else
            Answer(peer, 400, R"({"error":"invalid_grant"})");
        return;
    }
    if (path.compare(0, 8, "/upload/") == 0) { // an upload session's address: no token
        std::string id = path.substr(8);
        ChunkSeen seen;
        seen.range = request.headers.count("content-range") ? request.headers.at("content-range") : "";
        seen.bytes = request.body.size();
        seen.authorized = request.headers.count("authorization") > 0;
        if (!sessions_.count(id) || QueryValue(target, "tempauth").size() != 1200) {
            seen.answered = 404;
        } else if (!chunkStatuses.empty()) {
            seen.answered = chunkStatuses.front();
            chunkStatuses.pop_front();
        } else {
            // "bytes first-last/total": the chunk must start where the last one ended.
            unsigned long long first = 0, last = 0, total = 0;
            std::string& so = received_[id];
            if (std::sscanf(seen.range.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) != 3 ||
                first != so.size() || last + 1 - first != request.body.size()) {
                seen.answered = 416;
            } else {
                so += request.body;
                seen.answered = so.size() == total ? 201 : 202;
            }
        }
        chunks.push_back(seen);
        if (seen.answered == 201) {
            std::string itemPath = sessions_[id];
            if (!items_.count(itemPath))
                order_.push_back(itemPath);
            items_[itemPath] = Item{false, received_[id]};
            Answer(peer, 201,
                   "{\"id\":\"x\",\"name\":\"" + JsonEscape(NameOf(itemPath)) +
                       "\",\"webUrl\":\"https://onedrive.test/view" + JsonEscape(itemPath) + "\"}");
        } else if (seen.answered == 202) {
            Answer(peer, 202, "{\"nextExpectedRanges\":[\"" + std::to_string(received_[id].size()) + "-\"]}");
        } else {
            Answer(peer, seen.answered, R"({"error":{"code":"scripted"}})");
        }
        return;
    }
    if (path == "/v1.0/me") {
        if (authorized)
            Answer(peer, 200, R"({"id":"me","displayName":"Test"})");
        else
            Answer(peer, 401, R"({"error":{"code":"InvalidAuthenticationToken"}})");
        return;
    }
    if (!authorized) {
        Answer(peer, 401, R"({"error":{"code":"InvalidAuthenticationToken"}})");
        return;
    }

    static const std::string kItems = "/v1.0/me/drive/items/";
    if (request.method == "POST" && path.compare(0, kItems.size(), kItems) == 0) {
        if (path.size() > 11 && path.compare(path.size() - 11, 11, "/createLink") == 0 &&
            request.body.find("\"type\":\"view\"") != std::string::npos)
            Answer(peer, 200, R"({"id":"perm","link":{"type":"view","webUrl":"https://1drv.test/share-1"}})");
        else
            Answer(peer, 400, "{}");
        return;
    }

    // Listings: "/root/children" or "/root:<path>:/children", then item requests.
    std::string itemPath, tail;
    static const std::string kRootChildren = "/v1.0/me/drive/root/children";
    static const std::string kRootPrefix = "/v1.0/me/drive/root:";
    if (path == kRootChildren) {
        itemPath = "/";
        tail = "/children";
    } else if (path.compare(0, kRootPrefix.size(), kRootPrefix) == 0) {
        size_t end = path.find(':', kRootPrefix.size());
        if (end == std::string::npos) {
            Answer(peer, 400, "{}");
            return;
        }
        itemPath = UrlDecode(path.substr(kRootPrefix.size(), end - kRootPrefix.size()));
        tail = path.substr(end + 1);
    } else {
        Answer(peer, 400, R"({"error":{"code":"invalidRequest"}})");
        return;
    }
    auto found = items_.find(itemPath);
    bool exists = found != items_.end() && !(itemPath == "/" && rootMissing);

    if (request.method == "GET" && tail == "/children") {
        if (!exists || !found->second.folder) {
            Answer(peer, 404,
                   R"({"error":{"code":"itemNotFound","message":"The resource could not be found."}})");
            return;
        }
        std::vector<std::string> children;
        for (const std::string& p : order_)
            if (p != "/" && Parent(p) == itemPath)
                children.push_back(p);
        std::string skip = QueryValue(target, "$skipToken");
        size_t start = skip.empty() ? 0 : size_t(std::atoi(skip.substr(5).c_str()));
        size_t end = std::min(children.size(), start + pageSize);
        std::string json = "{\"@odata.context\":\"x\",\"value\":[";
        for (size_t i = start; i < end; ++i)
            json += (i > start ? "," : "") + ItemJson(children[i], items_[children[i]]);
        json += "]";
        if (end < children.size()) {
            std::string next = "https://" + hostPort() + path;
            if (lowerCaseSkipToken)
                next += "?$top=" + std::to_string(pageSize) + "&$skiptoken=page-" + std::to_string(end) +
                        "&$select=name";
            else
                next += "?$skipToken=page-" + std::to_string(end);
            json += ",\"@odata.nextLink\":\"" + next + "\"";
        }
        Answer(peer, 200, json + "}");
        return;
    }
    if (request.method == "POST" && tail == "/children") {
        LJsonMember body;
        LJsonParser parser;
        LNullTaskContext quiet;
        parser.Parse(&quiet, &body, request.body.c_str());
        const LJsonMember* name = body.value.FindMember("name");
        std::string child = (itemPath == "/" ? "" : itemPath) + "/" + (name ? name->value.text.Text() : "");
        if (!exists)
            Answer(peer, 404, R"({"error":{"code":"itemNotFound"}})");
        else if (items_.count(child) || !body.value.FindMember("folder"))
            Answer(peer, 409, R"({"error":{"code":"nameAlreadyExists"}})");
        else {
            items_[child] = Item{true, ""};
            order_.push_back(child);
            Answer(peer, 201, ItemJson(child, items_[child]));
        }
        return;
    }
    if (request.method == "POST" && tail == "/createUploadSession") {
        lastSessionBody = request.body;
        bool fail = request.body.find("\"@microsoft.graph.conflictBehavior\":\"fail\"") != std::string::npos;
        if (fail && exists) {
            Answer(peer, 409, R"({"error":{"code":"nameAlreadyExists"}})");
            return;
        }
        if (!sessionAnswer.empty()) {
            Answer(peer, 200, sessionAnswer);
            return;
        }
        std::string id = "session-" + std::to_string(nextSession_++);
        sessions_[id] = itemPath;
        received_[id].clear();
        Answer(peer, 200,
               "{\"uploadUrl\":\"https://" + hostPort() + "/upload/" + id + "?tempauth=" +
                   std::string(1200, 'u') + "\",\"expirationDateTime\":\"2030-01-01T00:00:00Z\"}");
        return;
    }
    if (request.method == "POST" && tail == "/invite") {
        Answer(peer, exists ? 200 : 404, exists ? R"({"value":[]})" : R"({"error":{"code":"itemNotFound"}})");
        return;
    }
    if (!exists) {
        Answer(peer, 404, R"({"error":{"code":"itemNotFound"}})");
        return;
    }
    if (request.method == "GET" && tail == "/content") {
        if (contentOnSecondHost) {
            // A pre-authorized address as long as the real ones.
            std::string location = "https://" + contentHostPort() + "/download";
            CloudUrlEncodeAppend(&location, itemPath.c_str());
            location += "?tempauth=" + std::string(400, 'k');
            Answer(peer, 302, "", "Location: " + location + "\r\n");
        } else {
            Answer(peer, 200, found->second.content, "Content-Type: application/octet-stream\r\n");
        }
        return;
    }
    if (request.method == "GET" && tail.empty()) {
        Answer(peer, 200, ItemJson(itemPath, found->second));
        return;
    }
    if (request.method == "DELETE" && tail.empty()) {
        items_.erase(itemPath);
        order_.erase(std::remove(order_.begin(), order_.end(), itemPath), order_.end());
        Answer(peer, 204, "");
        return;
    }
    Answer(peer, 400, R"({"error":{"code":"invalidRequest"}})");
}

void OneDriveFixture::SetUp()
{
    SettingsSandbox::SetUp();
    SetGoogleAuthClock(FixedClock);
    service = std::make_unique<FakeOneDrive>();
    for (const char* name : {"MicrosoftLogin", "MicrosoftGraph"})
        WriteSettingString(kSettingsCurrentUser, "Servers", name, service->hostPort().c_str());
    StoreTokens("access-0", 3600, service->refreshToken);
}

void OneDriveFixture::TearDown()
{
    service.reset();
    SetGoogleAuthClock(nullptr);
    SettingsSandbox::TearDown();
}

void OneDriveFixture::StoreTokens(const std::string& access, int64_t expiresIn, const std::string& refresh)
{
    ClearMicrosoftAuthorization();
    WriteEncipheredSetting(kMicrosoftAuthSection, "AccessToken", access.c_str());
    WriteSettingString(kSettingsCurrentUser, kMicrosoftAuthSection, "AccessTokenExpires",
                       std::to_string(kNow + expiresIn).c_str());
    if (!refresh.empty())
        WriteEncipheredSetting(kMicrosoftAuthSection, "RefreshToken", refresh.c_str());
}

int SleeplessContext::Sleep(uint32_t ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    sleeps.push_back(ms);
    return cancelled ? kWaitCancelled : kWaitReady;
}

void SleeplessContext::BeginIndeterminateProgress()
{
    ++indeterminate;
}

void SleeplessContext::EndIndeterminateProgress()
{
    --indeterminate;
}

} // namespace onedrivetest
