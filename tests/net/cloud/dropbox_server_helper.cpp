/*
 * Answers the Dropbox client's HTTPS requests inside the test process and plays the web browser of
 * its sign-in. Handle drains a request's body, then records it and copies the tokens, the session
 * id and any matching script or file in one locked step. It answers from the authorization page, a
 * script, the token check or a default, in that order. Browser threads run beside the test and
 * fetch from the same service, so they are joined before it is destroyed.
 */
#include "tests/net/cloud/dropbox_server_helper.h"

#include "core/files/process.h"
#include "core/net/browser_redirect.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace dropboxtest {

namespace {

constexpr size_t kKeptBody = 1 << 20;

// One authority serves the whole test process, made at first use. The trust file and the server
// certificate both come from it, so the client's check of the certificate can succeed.
nettest::TestAuthority& Authority()
{
    static nettest::TestAuthority authority("Dropbox Test Authority");
    return authority;
}

// extraHeaders is pasted in before Content-Length, so each line in it must bring its own CR LF or
// the two headers would run together.
void Send(nettest::TestPeer& peer, const Answer& answer)
{
    peer.Write("HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Type: application/json\r\n" +
               answer.extraHeaders + "Content-Length: " + std::to_string(answer.body.size()) +
               "\r\nConnection: close\r\n\r\n" + answer.body);
}

// The text of a string member of a flat JSON argument, escapes undone.
std::string JsonString(const std::string& json, const std::string& name)
{
    // The key is matched with no blank after the colon, the form the client's arguments have; a
    // missing member gives an empty string.
    std::string key = "\"" + name + "\":\"";
    size_t at = json.find(key);
    if (at == std::string::npos)
        return "";
    std::string out;
    for (size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
        // Skipping the backslash keeps the character after it, so an escaped quote is copied and
        // doesn't end the loop.
        if (json[i] == '\\' && i + 1 < json.size())
            ++i;
        out += json[i];
    }
    return out;
}

std::mutex g_browserMutex;
std::vector<std::thread> g_browsers;
std::string g_fixedRedirect;

bool OpenInTestBrowser(const char* url)
{
    std::lock_guard<std::mutex> lock(g_browserMutex);
    TestBrowser::lastOpened = url;
    // The thread gets copies, since url belongs to the caller and g_fixedRedirect may change
    // before the thread runs.
    std::string page = url;
    std::string fixed = g_fixedRedirect;
    g_browsers.emplace_back([page, fixed] {
        std::string redirect = fixed.empty() ? drivetest::FetchRedirect(page) : fixed;
        if (!redirect.empty())
            HandleRedirectURL(redirect.c_str());
    });
    return true;
}

} // namespace

std::string TestBrowser::lastOpened;

void TestBrowser::Install()
{
    g_fixedRedirect.clear();
    SetURLOpener(OpenInTestBrowser);
}

void TestBrowser::Uninstall()
{
    Join();
    SetURLOpener(nullptr);
    g_fixedRedirect.clear();
}

void TestBrowser::Join()
{
    std::vector<std::thread> threads;
    {
        // The list is moved out under the lock and joined without it, so a slow page fetch doesn't
        // block OpenInTestBrowser or AnswerWith.
        std::lock_guard<std::mutex> lock(g_browserMutex);
        threads.swap(g_browsers);
    }
    for (std::thread& t : threads)
        t.join();
}

void TestBrowser::AnswerWith(const std::string& redirect)
{
    std::lock_guard<std::mutex> lock(g_browserMutex);
    g_fixedRedirect = redirect;
}

std::string MakeSparseFile(const nettest::TempFolder& folder, const std::string& name, uint64_t size)
{
    std::string path = folder.File(name);
    std::string command = "truncate -s " + std::to_string(size) + " '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return "";
    return path;
}

FakeDropbox::FakeDropbox()
{
    std::string pem = Authority().WritePem(folder_.path(), "ca.pem");
    platform::SetTlsExtraTrustFile(pem.c_str());
    server_ = std::make_unique<nettest::TestServer>(
        [this](nettest::TestPeer& peer, const nettest::TestRequest& request) { Handle(peer, request); },
        Authority().MakeServerContext("IP:127.0.0.1"));
}

FakeDropbox::~FakeDropbox()
{
    server_.reset();
    platform::SetTlsExtraTrustFile(nullptr);
}

std::vector<Seen> FakeDropbox::Requests()
{
    std::lock_guard<std::mutex> lock(mutex);
    return seen_;
}

std::vector<Seen> FakeDropbox::RequestsTo(const std::string& path)
{
    std::vector<Seen> out;
    for (const Seen& s : Requests())
        if (s.path == path)
            out.push_back(s);
    return out;
}

std::vector<Seen> FakeDropbox::WaitForRequests(size_t count)
{
    // 1000 waits of 10 ms make the 10 s; on a timeout the shorter list comes back, so callers
    // check its size.
    for (int i = 0; i < 1000 && Requests().size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Requests();
}

void FakeDropbox::Script(const std::string& path, int status, const std::string& body,
                         const std::string& extra)
{
    std::lock_guard<std::mutex> lock(mutex);
    scripts_[path].push_back(Answer{status, body, extra});
}

void FakeDropbox::Handle(nettest::TestPeer& peer, const nettest::TestRequest& request)
{
    Seen seen;
    seen.method = request.method;
    size_t question = request.target.find('?');
    seen.path = request.target.substr(0, question);
    seen.query = question == std::string::npos ? "" : request.target.substr(question + 1);
    seen.head = request.head;
    auto header = [&](const char* name) {
        auto it = request.headers.find(name);
        return it == request.headers.end() ? std::string() : it->second;
    };
    seen.authorization = header("authorization");
    seen.arg = header("dropbox-api-arg");
    seen.contentType = header("content-type");
    seen.length = std::strtoull(header("content-length").c_str(), nullptr, 10);
    // Large bodies are left to us: counted and dropped, never held.
    seen.received = request.body.size();
    seen.body = request.body.substr(0, kKeptBody);
    char buffer[65536];
    while (seen.received < seen.length) {
        int n = peer.Read(buffer, int(std::min<uint64_t>(sizeof buffer, seen.length - seen.received)));
        if (n <= 0)
            break;
        // With 1000000 bytes kept and 65536 read, 48576 are added and the rest is only counted.
        if (seen.body.size() < kKeptBody)
            seen.body.append(buffer, std::min<size_t>(size_t(n), kKeptBody - seen.body.size()));
        seen.received += uint64_t(n);
    }

    Answer answer;
    bool scripted = false;
    std::string validToken, grantedToken, sessionId, file;
    bool fileFound = false, flood = false;
    {
        // Copies are taken under one lock and the answer is written without it, so an endless
        // download can't block a test that calls Requests().
        std::lock_guard<std::mutex> lock(mutex);
        // Recording comes before answering: a test whose call got its answer finds the request in
        // the list. An upload broken off is recorded too, with received below length.
        seen_.push_back(seen);
        flood = floodDownload;
        validToken = this->validToken;
        grantedToken = this->grantedToken;
        sessionId = this->sessionId;
        auto it = scripts_.find(seen.path);
        if (it != scripts_.end() && !it->second.empty()) {
            answer = it->second.front();
            it->second.pop_front();
            scripted = true;
        }
        if (seen.path == "/oauth2/authorize")
            lastAuthorizeQuery = seen.query;
        // The key is the argument's path member as sent, either a path or a form such as
        // "rev:015a".
        auto f = files.find(JsonString(seen.arg, "path"));
        if (f != files.end()) {
            fileFound = true;
            file = f->second;
        }
    }
    if (seen.received < seen.length)
        return; // the client stopped sending: nothing to answer

    // The browser sends no bearer token, so the page is served before the token check.
    if (seen.method == "GET" && seen.path == "/oauth2/authorize") {
        std::string state = drivetest::QueryValue(request.target, "state");
        std::string fragment = deny ? "error=access_denied&error_description=The+user+declined"
                                    : "access_token=" + grantedToken + "&token_type=bearer&uid=12";
        if (!omitState)
            fragment += "&state=" + state;
        std::string location =
            std::string("orvo.klangor:dropboxauth") + (slashBeforeHash ? "/" : "") + "#" + fragment;
        peer.Write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // A scripted answer goes out whatever token was sent, which lets a test script a 401 for a
    // valid one.
    if (scripted) {
        Send(peer, answer);
        return;
    }
    if (seen.authorization != "Bearer " + validToken) {
        Send(
            peer,
            Answer{
                401,
                R"({"error_summary": "invalid_access_token/...", "error": {".tag": "invalid_access_token"}})"});
        return;
    }
    if (seen.path == "/2/users/get_current_account") {
        Send(peer, Answer{200, R"({"account_id": "dbid:AAH4f99", "email": "user@example.org"})"});
    } else if (seen.path == "/2/files/upload" || seen.path == "/2/files/upload_session/finish") {
        // The size is that of this request's body; for a finish that is the last part, not the
        // whole file.
        Send(peer, Answer{200, R"({"name": "a.wav", "size": )" + std::to_string(seen.received) + "}"});
    } else if (seen.path == "/2/files/upload_session/start") {
        Send(peer, Answer{200, R"({"session_id": ")" + sessionId + "\"}"});
    } else if (seen.path == "/2/files/upload_session/append_v2") {
        Send(peer, Answer{200, "null"});
    } else if (seen.path == "/2/files/download") {
        if (flood) {
            const std::string block(65536, 'x');
            // Without Content-Length the client can't tell where the body ends. The loop stops
            // when a write fails or the server is stopping.
            if (peer.Write("HTTP/1.1 200 OK\r\nDropbox-API-Result: {}\r\nConnection: close\r\n\r\n"))
                while (!peer.Stopping() && peer.Write(block)) {
                }
        } else if (fileFound)
            Send(peer, Answer{200, file, "Dropbox-API-Result: {}\r\n"});
        else
            Send(peer, Answer{409, R"({"error_summary": "path/not_found/.."})"});
    } else {
        // Copy, move, delete and the sharing calls end here and succeed with an empty object
        // unless scripted.
        Send(peer, Answer{200, "{}"});
    }
}

void DropboxFixture::SetUp()
{
    // The sandbox must be in place first, since the three host names are written to its settings.
    SettingsSandbox::SetUp();
    service = std::make_unique<FakeDropbox>();
    for (const char* name : {"DropboxWeb", "DropboxApi", "DropboxContent"})
        WriteSettingString(kSettingsCurrentUser, "Servers", name, service->hostPort().c_str());
}

void DropboxFixture::TearDown()
{
    TestBrowser::Join();
    service.reset();
    SettingsSandbox::TearDown();
}

std::string DropboxFixture::StoredToken()
{
    LStringLongTemplate<char> token;
    ReadEncipheredLongSetting("DropboxV2", "Token", &token);
    return token.Text() ? token.Text() : "";
}

std::string DropboxFixture::PlainToken()
{
    char plain[260];
    ReadSettingString(kSettingsCurrentUser, "DropboxV2", "Token", "", plain);
    return plain;
}

bool DropboxFixture::SettingsFilesHold(const std::string& text)
{
    // The raw bytes of the files are searched, so a token stored in clear is found under whatever
    // key it has.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
        if (entry.is_regular_file() &&
            nettest::ReadWholeFile(entry.path().string()).find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace dropboxtest
