// The SoundCloud client against a stand-in service on 127.0.0.1 over TLS: the
// hand-made upload (head, the interim 100, the multipart body, the answer's
// framings and codings), listings, sign-in through a test browser, download
// and delete. Compressed answers are made by python3's zlib.

#include "core/files/process.h"
#include "core/formats/zlib_library.h"
#include "core/net/browser_redirect.h"
#include "core/net/net_test_helper.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "net/cloud/cloud_services.h"
#include "net/cloud/soundcloud.h"
#include "net/mail/multipart.h"
#include "platform/net/tls_client.h"
#include "tests/net/cloud/drive_server_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using drivetest::QueryValue;
using drivetest::RecordingContext;

// One authority serves the whole run, made on first use. The fake service writes its certificate
// out as extra trust, and the second TLS server of the download test gets its certificate from it
// too, so the client accepts both.
nettest::TestAuthority& Authority()
{
    static nettest::TestAuthority authority("SoundCloud Test Authority");
    return authority;
}

// The three forms python3's zlib makes of text: gzip, zlib, and raw deflate
// without a header.
struct Packed
{
    std::string gzip, zlib, raw;
};
// Writes text to a temporary file, lets python3 put three packed siblings next to it and reads
// them back. Without python3 the check on the command fails, and the strings returned are of no
// use to the caller.
Packed Compress(const std::string& text)
{
    nettest::TempFolder folder;
    std::string in = folder.File("in");
    FILE* f = fopen(in.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    // The window size of -15 makes zlib leave out its two-byte header and the checksum, which is
    // what gives the raw form. The gzip and zlib forms come from the one-call helpers and keep
    // their wrappers.
    std::string command = "python3 -c \"import zlib,gzip,sys\n"
                          "d=open(sys.argv[1],'rb').read()\n"
                          "open(sys.argv[1]+'.gzip','wb').write(gzip.compress(d))\n"
                          "open(sys.argv[1]+'.zlib','wb').write(zlib.compress(d))\n"
                          "c=zlib.compressobj(9,zlib.DEFLATED,-15)\n"
                          "open(sys.argv[1]+'.raw','wb').write(c.compress(d)+c.flush())\" " +
                          in;
    EXPECT_EQ(system(command.c_str()), 0);
    return Packed{nettest::ReadWholeFile(in + ".gzip"), nettest::ReadWholeFile(in + ".zlib"),
                  nettest::ReadWholeFile(in + ".raw")};
}

// Lower-case hexadecimal without a prefix, as a chunk's size line needs it: 10 gives "a".
std::string Hex(size_t n)
{
    char text[32];
    snprintf(text, sizeof text, "%zx", n);
    return text;
}

// What the service received of one upload. The body also holds bytes that came along with the
// head, and bodyBytes is its size when reading stopped, which is less than the announced length if
// the client left early.
struct UploadSeen
{
    std::string head;
    std::string body;
    size_t bodyBytes = 0;
};

// Plays both the API host and the web host on one port. Tests choose its answers through the
// public fields before a request, and Handle reads them under the mutex, which also guards
// uploads. The certificate file has to be written before it is named as extra trust, and both are
// done before the server starts.
class FakeSoundCloud
{
public:
    FakeSoundCloud()
    {
        pem_ = Authority().WritePem(folder_.path(), "ca.pem");
        platform::SetTlsExtraTrustFile(pem_.c_str());
        // With kHeadOnly the handler runs as soon as the head is in and reads the body itself.
        // Without that, Handle could not send its interim answer before the body, and the client's
        // wait for it could not be tested.
        server_ = std::make_unique<nettest::TestServer>(
            [this](nettest::TestPeer& peer, const nettest::TestRequest& request) { Handle(peer, request); },
            Authority().MakeServerContext("IP:127.0.0.1"), nettest::TestServer::kHeadOnly);
    }
    ~FakeSoundCloud()
    {
        // The server goes first because its handler captures this and uses the other members. The
        // extra trust is a process-wide setting, so it is taken back for the tests that follow.
        server_.reset();
        platform::SetTlsExtraTrustFile(nullptr);
    }
    // The record of an upload is complete once the client has closed.
    size_t WaitForUploads(size_t n)
    {
        // Looks every 10 ms, 500 times, so it gives up after about five seconds. The mutex is
        // released during each sleep, or Handle could not add its record. On a timeout the smaller
        // count is returned, for the caller's assertion to catch.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (uploads.size() >= n)
                    return uploads.size();
            }
            usleep(10000);
        }
        std::lock_guard<std::mutex> lock(mutex);
        return uploads.size();
    }
    std::string Base() const { return "https://" + server_->HostPort(); }
    std::vector<nettest::TestRequest> Requests() { return server_->Requests(); }
    std::vector<nettest::TestRequest> RequestsTo(const std::string& method, const std::string& prefix)
    {
        // Matching by prefix lets a caller find a request whatever query or id follows:
        // "/tracks/5/download" also finds the target with a token appended.
        std::vector<nettest::TestRequest> out;
        for (auto& r : server_->Requests())
            if (r.method == method && r.target.compare(0, prefix.size(), prefix) == 0)
                out.push_back(r);
        return out;
    }

    std::mutex mutex;
    // The token Handle accepts. It has to equal the one SetUp stores and the one in the default
    // redirect, or the requests after sign-in get a 401.
    std::string token = "1-abc-xyz";
    // The interim answer to an upload head; empty: "HTTP/1.1 100 Continue".
    std::string interim;
    // The final answer to an upload, sent as is.
    std::string finalAnswer = "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}";
    std::vector<UploadSeen> uploads;
    std::string tracksAnswer = "[]";
    int tracksStatus = 200;
    std::string downloadUrl; // empty: this host's "/tracks/<id>/download"
    // The redirect of the connect page: "%STATE%" is replaced by the request's state.
    std::string redirect =
        "orvo.klangor://authsoundcloud#access_token=1-abc-xyz&scope=non-expiring&state=%STATE%";
    std::string lastConnectTarget;

private:
    // The length is computed from body, so the client knows where the answer ends without waiting
    // for a close. The extra text is placed directly before Content-Length and must therefore be
    // whole header lines, each with its own CRLF.
    void Answer(nettest::TestPeer& peer, int status, const std::string& body, const std::string& extra = "")
    {
        peer.Write("HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra +
                   "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    // Dispatches by method and target, and the order matters. Uploads and the connect page come
    // before the token check: the upload test compares the token in the recorded head, and a
    // browser has no token yet. Everything after the check gets a 401 without the right header, so
    // an unknown target gives 404 only to an authorized client.
    void Handle(nettest::TestPeer& peer, const nettest::TestRequest& request)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // An absent header reads as empty text, so an upload without Content-Length counts as one
        // of length 0.
        auto header = [&](const char* name) {
            auto it = request.headers.find(name);
            return it == request.headers.end() ? std::string() : it->second;
        };
        bool authorized = header("authorization") == "OAuth " + token;
        const std::string& t = request.target;
        if (request.method == "POST" && t == "/tracks.json") {
            UploadSeen seen;
            seen.head = request.head;
            seen.body = request.body; // anything sent with the head
            std::string first = interim.empty() ? "HTTP/1.1 100 Continue\r\n\r\n" : interim;
            // Any interim answer without " 100 " in it counts as a refusal, so a 200 in this place
            // is one as well.
            bool refused = first.find(" 100 ") == std::string::npos;
            // Both answers are copied while the mutex is held. It is then released for the whole
            // transfer, because the body may take long and WaitForUploads needs the mutex to look
            // at the records.
            std::string answer = finalAnswer;
            lock.unlock();
            peer.Write(first);
            size_t length = size_t(std::strtoull(header("content-length").c_str(), nullptr, 10));
            char buffer[65536];
            // After a refusal whatever still arrives until the client closes is counted.
            while (refused || seen.body.size() < length) {
                // Zero or less means that the client has closed or the connection failed. For a
                // refusal this is the way out of the loop, so bytes sent in spite of it are
                // counted. For an accepted upload it ends the loop early, as when the client
                // cancels halfway.
                int n = peer.Read(buffer, sizeof buffer);
                if (n <= 0)
                    break;
                seen.body.append(buffer, size_t(n));
            }
            seen.bodyBytes = seen.body.size();
            lock.lock();
            uploads.push_back(seen);
            lock.unlock();
            // Recorded before the answer, which the client may be waiting for.
            if (!refused)
                peer.Write(answer);
            return;
        }
        if (request.method == "GET" && t.compare(0, 9, "/connect?") == 0) {
            lastConnectTarget = t;
            std::string location = redirect;
            // The state is copied from the request into the redirect, as the real page would do. A
            // redirect without the mark goes out unchanged, which is how the sign-in test sends a
            // missing or a forged state.
            size_t mark = location.find("%STATE%");
            if (mark != std::string::npos)
                location.replace(mark, 7, QueryValue(t, "state"));
            Answer(peer, 302, "", "Location: " + location + "\r\n");
            return;
        }
        if (!authorized) {
            Answer(peer, 401, R"({"errors":[{"error_message":"401 - Unauthorized"}]})");
            return;
        }
        if (request.method == "GET" && t == "/me") {
            Answer(peer, 200, R"({"id":77,"username":"ann","kind":"user"})");
        } else if (request.method == "GET" && t == "/me/tracks.json") {
            Answer(peer, tracksStatus, tracksAnswer);
        } else if (request.method == "GET" && t == "/tracks/5.json") {
            // The default address lies on this same host, so the client may send its token there.
            // A test sets downloadUrl to lead it elsewhere.
            std::string url = downloadUrl.empty() ? Base() + "/tracks/5/download" : downloadUrl;
            Answer(peer, 200, "{\"id\":5,\"download_url\":\"" + url + "\"}");
        } else if (request.method == "GET" && t.compare(0, 18, "/tracks/5/download") == 0) {
            // Only the first 18 characters are compared, because the client appends its token as a
            // query. The body is 12 bytes long, the size the download test passes in.
            Answer(peer, 200, "RIFF-track-5");
        } else if (request.method == "DELETE" && t.compare(0, 8, "/tracks/") == 0) {
            Answer(peer, 200, "{}");
        } else {
            Answer(peer, 404, "{}");
        }
    }

    nettest::TempFolder folder_;
    std::string pem_;
    std::unique_ptr<nettest::TestServer> server_;
};

// Gives each test its own settings and its own service, and points both server settings at it. A
// token is stored as well, so a client made in a test starts out signed in.
class SoundCloudTest : public SettingsSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox has to be set up before the writes below, so that they land in the test's
        // settings and not in the user's.
        SettingsSandbox::SetUp();
        service = std::make_unique<FakeSoundCloud>();
        WriteSettingString(kSettingsCurrentUser, "Servers", "SoundCloudApi", service->Base().c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "SoundCloudWeb", service->Base().c_str());
        WriteEncipheredSetting("SoundCloud", "Token", "1-abc-xyz");
    }
    void TearDown() override
    {
        // Browser threads may still be fetching from the service or delivering a redirect, so they
        // are joined before the service goes. The opener and the zlib name are global and are put
        // back even if a test stopped at a failed assertion.
        drivetest::JoinBrowsers();
        SetURLOpener(nullptr);
        SetZlibLibraryNameForTesting(nullptr);
        service.reset();
        SettingsSandbox::TearDown();
    }

    // Reads the setting as stored, while Secret deciphers it. Used together they show that a token
    // is kept in enciphered form only: Secret returns it and Plain returns nothing. A missing
    // value and an empty one look the same here.
    static std::string Plain(const char* name)
    {
        char value[260];
        ReadSettingString(kSettingsCurrentUser, "SoundCloud", name, "", value);
        return value;
    }
    static std::string Secret(const char* name)
    {
        char value[260];
        ReadEncipheredSetting("SoundCloud", name, value);
        return value;
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = files.File(name);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // The body as the multipart rules lay it out, built here from the format.
    static std::string ExpectedBody(const std::string& boundary, const std::string& title,
                                    const std::string& token, const std::string& localPath,
                                    const std::string& content, const std::string& description)
    {
        auto text = [&](const std::string& name, const std::string& value) {
            return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                   value + "\r\n";
        };
        return text("track[title]", title) + text("oauth_token", token) + text("track[sharing]", "public") +
               text("track[downloadable]", "true") + "--" + boundary +
               "\r\nContent-Disposition: form-data; name=\"track[asset_data]\"; filename=\"" + localPath +
               "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n" +
               text("track[description]", description) + "--" + boundary + "--\r\n";
    }
    static std::string BoundaryOf(const std::string& head)
    {
        // Skips the nine characters of "boundary=" and takes the rest of the line, so it relies on
        // the boundary being the header's last parameter. A head without one gives empty text.
        size_t at = head.find("boundary=");
        return at == std::string::npos ? "" : head.substr(at + 9, head.find("\r\n", at) - at - 9);
    }

    std::unique_ptr<FakeSoundCloud> service;
    nettest::TempFolder files;
};

// Repeatable bytes from a linear congruential generator whose unsigned product wraps at 32 bits.
// The top byte is used because the low bits of such a generator repeat after short periods. The
// same n gives the same bytes on every run, so a failure can be reproduced.
std::string PatternBytes(size_t n)
{
    std::string s(n, 0);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245 + 12345;
        s[i] = char(x >> 24);
    }
    return s;
}

// The wait is 20 s plus 10 s for each whole mebibyte. 1048575 bytes are one short of the first
// step and stay at 20 s, 5 MiB and 3 bytes give 20 + 50 = 70 s, and 471859201 bytes are 450 MiB
// and one byte, so 20 + 4500 = 4520 s.
TEST(SoundCloudUploadRules, AnswerWaitGrowsTenSecondsPerWholeMebibyte)
{
    const struct
    {
        uint64_t length;
        uint32_t ms;
    } cases[] = {
        {0, 20000}, {1048575, 20000}, {1048576, 30000}, {5 * 1048576 + 3, 70000}, {471859201, 4520000}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundCloudAnswerTimeoutMs(c.length), c.ms) << c.length;
}

TEST(SoundCloudUploadRules, BoundaryIsSearchedAcrossBlockSeams)
{
    nettest::TempFolder folder;
    // Blocks of 100 bytes overlapping by 70: seams at 100, 130, 160 ...
    for (size_t at : {size_t(0), size_t(97), size_t(127), size_t(129), size_t(500), size_t(994)}) {
        // The blocks cover bytes 0 to 99, 30 to 129, 60 to 159 and so on. Text at 97 takes up 97
        // to 102, so the first block cuts it and the second holds it whole; at 127 and 129 the
        // second cuts it and the third holds it. At 994 it ends with the file's last byte, which
        // tests the final, shorter block.
        std::string bytes(1000, 'x');
        bytes.replace(at, 6, kSoundCloudBoundary);
        std::string path = folder.File("f" + std::to_string(at));
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        int fd = open(path.c_str(), O_RDONLY);
        LStringLongTemplate<char> boundary(kSoundCloudBoundary);
        LNullTaskContext ctx;
        EXPECT_EQ(MakeBoundaryUniqueInFile(&ctx, fd, bytes.size(), &boundary, 100), 0);
        close(fd);
        std::string b = nettest::Str(boundary);
        EXPECT_GT(b.size(), 6u) << at;
        EXPECT_LE(b.size(), kMaxBoundaryLength) << at;
        EXPECT_EQ(b.compare(0, 6, kSoundCloudBoundary), 0) << at;
        // Being longer is not enough: the grown text must itself be absent from the file, or the
        // receiver would end the part too soon. It keeps the starting text as its prefix and stays
        // within the length limit.
        EXPECT_EQ(bytes.find(b), std::string::npos) << at;
    }
    // Absent from the file: the starting text stays.
    std::string path = folder.File("clean");
    FILE* f = fopen(path.c_str(), "wb");
    std::string clean = PatternBytes(5000);
    // Makes sure that the generated bytes do not hold the boundary by chance, since the check
    // below would then fail for the wrong reason.
    ASSERT_EQ(clean.find(kSoundCloudBoundary), std::string::npos);
    fwrite(clean.data(), 1, clean.size(), f);
    fclose(f);
    int fd = open(path.c_str(), O_RDONLY);
    LStringLongTemplate<char> boundary(kSoundCloudBoundary);
    LNullTaskContext ctx;
    EXPECT_EQ(MakeBoundaryUniqueInFile(&ctx, fd, clean.size(), &boundary, 100), 0);
    EXPECT_EQ(nettest::Str(boundary), kSoundCloudBoundary);
    // A file shorter than announced cannot be searched.
    EXPECT_EQ(MakeBoundaryUniqueInFile(&ctx, fd, clean.size() + 10, &boundary, 100), 2);
    close(fd);
}

TEST(SoundCloudUploadRules, InflateTakesGzipAndZlibButNotRawDeflate)
{
    std::string text = "{\"id\":123,\"title\":\"song.mp3\",\"duration\":205000}";
    Packed packed = Compress(text);
    for (const std::string* form : {&packed.gzip, &packed.zlib}) {
        LStringLongTemplate<char> out;
        ASSERT_TRUE(InflateZlibOrGzip(form->data(), form->size(), &out)) << (form == &packed.gzip);
        EXPECT_EQ(nettest::Str(out), text);
    }
    // Starts with text so that the check further down can show that a failed call leaves the
    // output as it was.
    LStringLongTemplate<char> out("kept");
    const std::string& raw = packed.raw;
    EXPECT_FALSE(InflateZlibOrGzip(raw.data(), raw.size(), &out));
    // More than 11 x length + 12 bytes out.
    std::string big = Compress(std::string(200000, 0)).gzip;
    // Zeros shrink about a thousandfold in deflate, so the packed form is a few hundred bytes and
    // the limit a few thousand, far below 200000. This line proves that the input really breaks
    // the limit before the refusal is tested.
    EXPECT_LT(big.size() * 11 + 12, 200000u);
    EXPECT_FALSE(InflateZlibOrGzip(big.data(), big.size(), &out));
    EXPECT_EQ(nettest::Str(out), "kept");
    // The library is looked up by name at run time, so a name that does not exist stands for a
    // machine without zlib. The same gzip bytes inflated above, so the library is the one thing
    // that differs.
    SetZlibLibraryNameForTesting("libz-missing.so.1");
    const std::string& gz = packed.gzip;
    EXPECT_FALSE(InflateZlibOrGzip(gz.data(), gz.size(), &out));
    // A library without every function is refused as well (libm has none).
    SetZlibLibraryNameForTesting("libm.so.6");
    EXPECT_FALSE(InflateZlibOrGzip(gz.data(), gz.size(), &out));
    // This test has no fixture to put the default name back, and later tests in the process
    // inflate answers.
    SetZlibLibraryNameForTesting(nullptr);
}

// Compares the recorded head and body with complete expected texts, so the order and spelling of
// headers and fields are fixed, not just their presence. The title is the last part of the remote
// path, while the file part carries the full local path.
TEST_F(SoundCloudTest, UploadSendsTheHeadWaitsForContinueThenSixFieldsInOrder)
{
    std::string content = PatternBytes(100000);
    std::string local = WriteFile("take 1.wav", content);
    SoundCloudService client;
    EXPECT_EQ(client.kind, kCloudSoundCloud);
    RecordingContext ctx;
    uint32_t rejected = 0;
    ASSERT_EQ(client.UploadTrack(&ctx, "/folder/song.mp3", local.c_str(), true, true, "Made with Klangor",
                                 &rejected),
              0);
    EXPECT_EQ(rejected, 0u);
    // No wait is needed here: Handle records an accepted upload before it sends the final answer,
    // and UploadTrack returned 0 only after reading that answer.
    ASSERT_EQ(service->uploads.size(), 1u);
    const UploadSeen& seen = service->uploads[0];
    std::string body = ExpectedBody("Tq7Rm3", "song.mp3", "1-abc-xyz", local, content, "Made with Klangor");
    std::string head =
        "POST /tracks.json HTTP/1.1\r\nHost: " + service->Base().substr(8) +
        "\r\nAuthorization: OAuth 1-abc-xyz\r\nAccept: */*\r\nContent-Length: " +
        std::to_string(body.size()) +
        "\r\nExpect: 100-continue\r\nContent-Type: multipart/form-data; boundary=Tq7Rm3\r\n\r\n";
    EXPECT_EQ(seen.head, head);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not 100000 bytes of
    // binary data.
    EXPECT_TRUE(seen.body == body) << seen.body.size() << " vs " << body.size();
    std::vector<std::string> lines = ctx.lines;
    for (const char* line : {"0Upload File", "1Preparing upload...", "1Connecting to Host...",
                             "1Uploading Data...", "1Checking Responses...", "1Upload completed"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_EQ(ctx.progress.back(), 1.0);
    // The file goes out in four pieces of at most 32768 bytes, progress after each.
    size_t pieces =
        std::count_if(ctx.progress.begin(), ctx.progress.end(), [](double p) { return p > 0.1 && p < 1; });
    // 100000 bytes are three pieces of 32768 and one of 1696. The bounds leave out the final 1.0
    // and any progress up to 0.1, so the last piece too must report less than 1.
    EXPECT_EQ(pieces, 4u);

    // A boundary that occurs in a field grows; the description is cut at 259.
    std::string description = "see Tq7Rm3 here " + std::string(300, 'd');
    // Here the path has backslashes, and the title must still come out as "x.wav". The description
    // is 16 + 300 = 316 characters long, so the cut at 259 keeps the first 16 and 243 of the d's.
    ASSERT_EQ(client.UploadTrack(&ctx, "C:\\music\\x.wav", local.c_str(), true, true, description.c_str(),
                                 &rejected),
              0);
    const UploadSeen& second = service->uploads[1];
    // How the boundary grows is not fixed by the test, so it is read from the head and the
    // expected body is built around it. Head and body must therefore agree on it.
    std::string boundary = BoundaryOf(second.head);
    EXPECT_GT(boundary.size(), 6u);
    EXPECT_EQ(boundary.compare(0, 6, "Tq7Rm3"), 0);
    EXPECT_TRUE(second.body ==
                ExpectedBody(boundary, "x.wav", "1-abc-xyz", local, content, description.substr(0, 259)));

    // MakeCloudService's client uploads public and downloadable.
    auto generic = MakeCloudService(1);
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->kind, kCloudSoundCloud);
    EXPECT_EQ(generic->UploadFile(&ctx, "/a/b.wav", local.c_str(), nullptr, true, nullptr), 0);
    EXPECT_EQ(BoundaryOf(service->uploads[2].head), "Tq7Rm3");
    // The start is compared by itself first, so that a wrong field shows up readably; the line
    // after it covers the whole body. The null description must still produce its field, with an
    // empty value.
    EXPECT_EQ(service->uploads[2].body.substr(0, 600),
              ExpectedBody("Tq7Rm3", "b.wav", "1-abc-xyz", local, content, "").substr(0, 600));
    EXPECT_TRUE(service->uploads[2].body == ExpectedBody("Tq7Rm3", "b.wav", "1-abc-xyz", local, content, ""));
}

// The client may send the body only after a 100. Each of these answers makes the upload fail with
// 2, and rejected is set for the 4xx ones alone, so a caller can tell a refused request from a
// busy or odd server.
TEST_F(SoundCloudTest, RefusalInPlaceOfContinueGetsNoBodyByte)
{
    std::string local = WriteFile("big.wav", PatternBytes(1 << 20));
    const struct
    {
        const char* interim;
        uint32_t rejected;
    } cases[] = {
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 1},
        {"HTTP/1.1 413 Too Large\r\nContent-Length: 0\r\n\r\n", 1},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0},
        {"HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n", 0},
    };
    size_t index = 0;
    for (const auto& c : cases) {
        service->interim = c.interim;
        SoundCloudService client;
        RecordingContext ctx;
        uint32_t rejected = 0;
        EXPECT_EQ(client.UploadTrack(&ctx, "/song.wav", local.c_str(), false, false, "", &rejected), 2)
            << c.interim;
        EXPECT_EQ(rejected, c.rejected) << c.interim;
        // The client may return before the service has noticed the close, and a refused upload is
        // recorded only after that. The record is waited for here, because reading it at once
        // could find nothing.
        ASSERT_EQ(service->WaitForUploads(index + 1), index + 1);
        EXPECT_EQ(service->uploads[index].bodyBytes, 0u) << c.interim;
        EXPECT_NE(service->uploads[index].head.find("Expect: 100-continue\r\n"), std::string::npos);
        ++index;
    }
}

TEST_F(SoundCloudTest, CancellingWhileTheBodyGoesOutEndsWithOne)
{
    std::string local = WriteFile("long.wav", PatternBytes(2 << 20));
    SoundCloudService client;
    RecordingContext ctx;
    // The context turns cancelled once progress reaches one half, which falls in the middle of the
    // 2 MiB file.
    ctx.cancelAtProgress = 0.5;
    uint32_t rejected = 0;
    EXPECT_EQ(client.UploadTrack(&ctx, "/long.wav", local.c_str(), true, true, "", &rejected), 1);
    EXPECT_EQ(rejected, 0u);
    ASSERT_EQ(service->WaitForUploads(1), 1u);
    // The server saw part of the body and no closing delimiter.
    EXPECT_LT(service->uploads[0].bodyBytes, size_t(2 << 20));
    EXPECT_EQ(std::find(ctx.lines.begin(), ctx.lines.end(), "1Upload completed"), ctx.lines.end());
}

TEST_F(SoundCloudTest, AnswerFramingsAndCodings)
{
    // The file is tiny because this test is about reading the answer; the same upload is repeated
    // for each row.
    std::string local = WriteFile("a.wav", "RIFF....WAVE");
    std::string json = R"({"id":4242,"title":"a.wav","duration":205000})";
    Packed packed = Compress(json);
    const std::string &gz = packed.gzip, &zl = packed.zlib, &raw = packed.raw;
    // A row is the raw answer, the expected result and rejected flag, and the decoded body. The
    // first row puts the last 10 gzip bytes into a second chunk, so chunks must be joined before
    // inflating. An empty body marked gzip is valid and stays empty. BEBC201 is 200000001 in
    // hexadecimal, the same size as in the row with a plain length. A 201 whose body cannot be
    // read still gives 2, but without rejected, since the service did not refuse the request.
    const struct
    {
        const char* what;
        std::string answer;
        int result;
        uint32_t rejected;
        std::string body;
        // Null selects the default library, so only the row that names another one loses zlib.
        const char* library = nullptr;
    } cases[] = {
        {"chunked gzip, extension and trailer",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n" +
             Hex(gz.size() - 10) + ";name=value\r\n" + gz.substr(0, gz.size() - 10) + "\r\n" + Hex(10) +
             "\r\n" + gz.substr(gz.size() - 10) + "\r\n0\r\nX-Trailer: 1\r\n\r\n",
         0, 0, json},
        {"one chunk of four",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", 0, 0, "abcd"},
        {"chunked wins over a length",
         "HTTP/1.1 201 Created\r\nContent-Length: 99\r\nTransfer-Encoding: "
         "chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
         0, 0, "abcd"},
        {"length and deflate",
         "HTTP/1.1 200 OK\r\ncontent-encoding:deflate\r\nContent-Length: " + std::to_string(zl.size()) +
             "\r\n\r\n" + zl,
         0, 0, json},
        {"gzip named in the transfer coding",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + Hex(gz.size()) + "\r\n" + gz +
             "\r\n0\r\n\r\n",
         0, 0, json},
        {"ended by closing", "HTTP/1.1 201 Created\r\nConnection: close\r\n\r\n" + json, 0, 0, json},
        {"empty length", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\nContent-Encoding: gzip\r\n\r\n", 0, 0,
         ""},
        {"raw deflate",
         "HTTP/1.1 201 Created\r\nContent-Encoding: deflate\r\nContent-Length: " +
             std::to_string(raw.size()) + "\r\n\r\n" + raw,
         2, 0, ""},
        {"no zlib",
         "HTTP/1.1 201 Created\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gz.size()) +
             "\r\n\r\n" + gz,
         2, 0, "", "libz-missing.so.1"},
        {"length above the limit", "HTTP/1.1 201 Created\r\nContent-Length: 200000001\r\n\r\n", 2, 0, ""},
        {"chunk above the limit", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\nBEBC201\r\nab",
         2, 0, ""},
        {"length that is no number", "HTTP/1.1 201 Created\r\nContent-Length: 12x\r\n\r\n", 2, 0, ""},
        {"refused", "HTTP/1.1 422 Unprocessable\r\nContent-Length: 2\r\n\r\n{}", 2, 1, ""},
        {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\n{}", 2, 0, ""},
    };
    for (const auto& c : cases) {
        service->finalAnswer = c.answer;
        // Set for each row, null included, so that the name used for the missing library does not
        // carry over to the rows behind it.
        SetZlibLibraryNameForTesting(c.library);
        SoundCloudService client;
        RecordingContext ctx;
        uint32_t rejected = 0;
        EXPECT_EQ(client.UploadTrack(&ctx, "/a.wav", local.c_str(), true, true, "", &rejected), c.result)
            << c.what;
        EXPECT_EQ(rejected, c.rejected) << c.what;
        // The stored answer is compared only after success; the body column of a failing row is
        // just a filler.
        if (c.result == 0) {
            EXPECT_EQ(nettest::Str(client.uploadAnswer), c.body) << c.what;
        }
    }
}

// Entries end up in front of those read before them, so the last track of the answer heads the
// list. An id may be a number or text, as "13" shows, and the duration is stored as the size, even
// a negative one. A track with an empty title ends the reading: of one, "" and three only the
// first is listed.
TEST_F(SoundCloudTest, ListingsComeInReverseAnswerOrder)
{
    const struct
    {
        const char* answer;
        int status;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {R"([{"id":11,"title":"first","duration":205000},{"id":12,"title":"second","duration":-5},)"
         R"({"id":"13","title":"third"}])",
         200,
         0,
         {"third", "second", "first"}},
        {"[]", 200, 0, {}},
        {R"([{"id":1,"title":"one"},{"id":2,"title":""},{"id":3,"title":"three"}])", 200, 0, {"one"}},
        {R"({"errors":[]})", 500, 2, {}},
    };
    for (const auto& c : cases) {
        service->tracksAnswer = c.answer;
        service->tracksStatus = c.status;
        SoundCloudService client;
        RecordingContext ctx;
        CloudFileEntry* list = nullptr;
        EXPECT_EQ(client.ListFolder(&ctx, "/", &list), c.result) << c.answer;
        std::vector<std::string> names;
        for (CloudFileEntry* e = list; e; e = e->next)
            names.push_back(e->name);
        EXPECT_EQ(names, c.names) << c.answer;
        // Only the first row yields three names, so the values checked here belong to it.
        if (names.size() == 3) {
            EXPECT_EQ(list->serial, 13u);
            EXPECT_EQ(list->next->size, -5);
            EXPECT_EQ(list->next->next->size, 205000);
            EXPECT_EQ(list->next->next->serial, 11u);
            EXPECT_EQ(list->next->next->path, "first");
            EXPECT_FALSE(list->isFolder);
        }
        // Runs for every row, since a list may hold entries to free whatever the call returned.
        FreeCloudFileList(&list);
    }
    EXPECT_EQ(service->RequestsTo("GET", "/me/tracks.json").front().headers["authorization"],
              "OAuth 1-abc-xyz");

    // The paths used below differ from these titles in folder, separator and case. Only the last
    // part counts, compared without regard to case, so "a/b/TRACK.WAV" finds "track.wav" while
    // "track.mp3" does not.
    service->tracksAnswer = R"([{"id":21,"title":"track.wav"},{"id":22,"title":"other.wav"}])";
    service->tracksStatus = 200;
    SoundCloudService client;
    RecordingContext ctx;
    EXPECT_EQ(client.RemoteFileExists(&ctx, "a/b/TRACK.WAV"), 0);
    EXPECT_EQ(client.RemoteFileExists(&ctx, "a\\other.WAV"), 0);
    EXPECT_EQ(client.RemoteFileExists(&ctx, "a/b/track.mp3"), 2);
    // Tracks are deleted by id, so the client first has to find the title in the listing:
    // "/Other.wav" leads to id 22. A name that is not listed gives 2 and sends no DELETE, which
    // the unchanged count at the end shows.
    EXPECT_EQ(client.DeleteItem(&ctx, "/Other.wav"), 0);
    auto deletes = service->RequestsTo("DELETE", "/tracks/");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].target, "/tracks/22.json");
    EXPECT_EQ(client.DeleteItem(&ctx, "/missing.wav"), 2);
    EXPECT_EQ(service->RequestsTo("DELETE", "/tracks/").size(), 1u);
}

// The browser: fetches the connect page and hands its redirect to the URL handler.
bool FollowConnectPage(const char* url)
{
    // The fetch runs on another thread while Authorize waits for its result, and the caller's text
    // may be gone by then, so the thread gets its own copy. An empty redirect is not passed on.
    std::string copy = url;
    drivetest::StartBrowser([copy] {
        std::string redirect = drivetest::FetchRedirect(copy);
        if (!redirect.empty())
            HandleRedirectURL(redirect.c_str());
    });
    return true;
}

// Authorize opens the connect page through the opener, the browser thread fetches it, and the
// service answers with a redirect holding the request's state. HandleRedirectURL hands that back
// to the waiting client, which checks the state, tries the token on the account page and then
// keeps it.
TEST_F(SoundCloudTest, SignInStoresTheTokenEncipheredOnlyFromOurRedirect)
{
    SetURLOpener(FollowConnectPage);
    {
        SoundCloudService client;
        // SetUp stored the same token that the redirect brings. It is erased first, so that
        // finding it afterwards proves that the sign-in stored it.
        client.ClearAuthorization();
        EXPECT_EQ(Secret("Token"), "");
        RecordingContext ctx;
        ASSERT_EQ(client.Authorize(&ctx, 0), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
        EXPECT_STREQ(client.oauthToken, "1-abc-xyz");
        EXPECT_STREQ(client.accountName, "ann");
        EXPECT_EQ(client.accountId, 77u);
        EXPECT_EQ(Secret("Token"), "1-abc-xyz");
        EXPECT_EQ(Plain("Token"), "");
        EXPECT_EQ(ctx.lines.front(), "0Requesting authorization from SoundCloud...");
    }
    std::string target = service->lastConnectTarget;
    std::string start =
        "/connect?client_id=4f7c2a9e1d3b5a8c6e0f2d4b7a9c1e3f&client_secret=b898797ba0dfa4133098cc74dc2cf0ce"
        "&redirect_uri=orvo.klangor://authsoundcloud&response_type=token&scope=non-expiring&state=";
    // Only the fixed beginning can be compared, because the state behind it is different for each
    // request. Its length is checked separately, and further down a second sign-in must produce
    // another value.
    EXPECT_EQ(target.substr(0, start.size()), start);
    std::string state = QueryValue(target, "state");
    EXPECT_GE(state.size(), 20u);

    // The client id and secret are settings (the secret enciphered).
    WriteSettingString(kSettingsCurrentUser, "Servers", "SoundCloudClientId",
                       "0123456789abcdef0123456789abcdef");
    WriteEncipheredSetting("Servers", "SoundCloudClientSecret", "fedcba9876543210fedcba9876543210");
    {
        SoundCloudService client;
        RecordingContext ctx;
        ASSERT_EQ(client.Authorize(&ctx, 0), 0);
    }
    EXPECT_EQ(QueryValue(service->lastConnectTarget, "client_id"), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(QueryValue(service->lastConnectTarget, "client_secret"), "fedcba9876543210fedcba9876543210");
    EXPECT_NE(QueryValue(service->lastConnectTarget, "state"), state);

    // Redirects that did not come from this request, or carry no token.
    const char* redirects[] = {
        "orvo.klangor://authsoundcloud#access_token=1-abc-xyz&scope=non-expiring",
        "orvo.klangor://authsoundcloud#access_token=1-abc-xyz&state=forged",
        "orvo.klangor://authsoundcloud#access_token=&state=%STATE%",
        "orvo.klangor://authsoundcloud#error=access_denied&state=%STATE%",
        "orvo.klangor://authsoundcloud",
    };
    for (const char* redirect : redirects) {
        service->redirect = redirect;
        // An older token is put in place so that the checks below show more than a refused
        // redirect: a failed sign-in also erases what was stored before, both in the settings and
        // in the client.
        WriteEncipheredSetting("SoundCloud", "Token", "old-token");
        SoundCloudService client;
        RecordingContext ctx;
        EXPECT_EQ(client.Authorize(&ctx, 0), 2) << redirect;
        EXPECT_EQ(ctx.messages, std::vector<std::string>{"Couldn't authorize application."}) << redirect;
        EXPECT_EQ(Secret("Token"), "") << redirect;
        EXPECT_EQ(Plain("Token"), "") << redirect;
        EXPECT_STREQ(client.oauthToken, "") << redirect;
    }
    // A token the service does not take fails the account check.
    service->redirect = "orvo.klangor://authsoundcloud#access_token=1-other&state=%STATE%";
    // The state is right this time, so the redirect itself is accepted. The service knows another
    // token and answers the account request with 401, and that is what makes the sign-in fail.
    SoundCloudService client;
    RecordingContext ctx;
    EXPECT_EQ(client.Authorize(&ctx, 0), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"Couldn't authorize application."});
    // Cancelled while waiting for the browser: 1 without a message.
    SetURLOpener([](const char*) { return true; });
    RecordingContext cancelled;
    // The opener reports success but starts no browser, so no redirect can arrive and cancellation
    // is what ends the wait.
    cancelled.cancelAfterTests = 1;
    EXPECT_EQ(client.Authorize(&cancelled, 0), 1);
    EXPECT_TRUE(cancelled.messages.empty());
}

TEST_F(SoundCloudTest, AccountCheckAndStoredTokenForms)
{
    {
        SoundCloudService client;
        RecordingContext ctx;
        // Starts at a value that neither call here is expected to give, so the 0 below must have
        // been written by the check.
        uint32_t status = 9;
        EXPECT_EQ(client.CheckAuthorization(&ctx, &status, 0), 0);
        EXPECT_EQ(status, 0u);
        EXPECT_STREQ(client.accountName, "ann");
    }
    // A token kept in clear by an earlier version is read and enciphered.
    DeleteSetting("SoundCloud", "Token");
    WriteSettingString(kSettingsCurrentUser, "SoundCloud", "Token", "1-abc-xyz");
    {
        SoundCloudService client;
        // Constructing the client is enough to move the token: it is read from the clear setting,
        // that setting is emptied and the enciphered one is written.
        EXPECT_STREQ(client.oauthToken, "1-abc-xyz");
        EXPECT_EQ(Plain("Token"), "");
        EXPECT_EQ(Secret("Token"), "1-abc-xyz");
        client.ClearAuthorization();
        EXPECT_EQ(Secret("Token"), "");
        RecordingContext ctx;
        uint32_t status = 9;
        EXPECT_EQ(client.CheckAuthorization(&ctx, &status, 0), 2);
        EXPECT_EQ(status, 2u);
    }
    // Host settings that are not a bare address are not used.
    for (const char* bad : {"https://evil.example/path", "ftp://host", "https://host/", "host"}) {
        // A path, another scheme, a trailing slash and a missing scheme each make the value
        // unusable. The client then falls back to the public address and does not try to repair
        // the setting.
        WriteSettingString(kSettingsCurrentUser, "Servers", "SoundCloudApi", bad);
        EXPECT_EQ(SoundCloudApiBase(), "https://api.soundcloud.com") << bad;
    }
}

TEST_F(SoundCloudTest, DownloadCarriesTheTokenOnlyToTheServiceHost)
{
    SoundCloudService client;
    std::string local = files.File("track.wav");
    RecordingContext ctx;
    // The track is chosen by the id 5 and not by the remote path. The client first asks for the
    // track's description and then fetches the download address named in it.
    ASSERT_EQ(client.DownloadFile(&ctx, "ignored", local.c_str(), 5, nullptr, 12), 0);
    EXPECT_EQ(nettest::ReadWholeFile(local), "RIFF-track-5");
    auto fetched = service->RequestsTo("GET", "/tracks/5/download");
    ASSERT_EQ(fetched.size(), 1u);
    // On the service's own host the token goes both into the query and into the header.
    EXPECT_EQ(fetched[0].target, "/tracks/5/download?oauth_token=1-abc-xyz");
    EXPECT_EQ(fetched[0].headers["authorization"], "OAuth 1-abc-xyz");

    // Another host gets neither the header nor the query.
    nettest::TestServer other([](nettest::TestPeer& peer, const nettest::TestRequest&) {
        peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nother");
    });
    service->downloadUrl = other.Url("/file.mp3", false);
    // Plain HTTP from a TLS service is refused.
    EXPECT_EQ(client.DownloadFile(&ctx, "", local.c_str(), 5, nullptr, 12), 2);
    // The refusal comes before any connection is made, so not even an empty request reaches the
    // plain server.
    EXPECT_EQ(other.connections(), 0);
    nettest::TestServer otherTls(
        [](nettest::TestPeer& peer, const nettest::TestRequest&) {
            peer.Write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nother");
        },
        Authority().MakeServerContext("IP:127.0.0.1"));
    service->downloadUrl = otherTls.Url("/file.mp3", true);
    // The announced size is 12 but only 5 bytes arrive, and the download still succeeds, so the
    // size is not used as a check. The shorter content replaces the earlier file completely.
    ASSERT_EQ(client.DownloadFile(&ctx, "", local.c_str(), 5, nullptr, 12), 0);
    EXPECT_EQ(nettest::ReadWholeFile(local), "other");
    auto seen = otherTls.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/file.mp3");
    EXPECT_EQ(seen[0].headers.count("authorization"), 0u);
}

} // namespace
