// Upload throughput of the Google Drive client to a loopback TLS server,
// measured beside `curl -T` sending the same file to the same server. Both
// bars count the file's bytes per second of wall time.

#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/google_drive.h"
#include "platform/net/tls_client.h"
#include "tests/run_tool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

// The loopback server and certificates of the network tests.
#include "tests/core/net/net_test_helper.cpp"

namespace {

// The server reads whole request bodies up to 16 MiB, multipart head included.
constexpr size_t kFileBytes = 12u << 20;

struct UploadBench
{
    UploadBench()
    {
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        static nettest::TestAuthority authority("Upload Bench Authority");
        pem = authority.WritePem(folder.path(), "ca.pem");
        platform::SetTlsExtraTrustFile(pem.c_str());
        server = std::make_unique<nettest::TestServer>(
            [](nettest::TestPeer& peer, const nettest::TestRequest&) {
                std::string body = R"({"id":"b","alternateLink":"https://drive.test/b"})";
                peer.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                           body);
            },
            authority.MakeServerContext("IP:127.0.0.1"));
        WriteSettingString(kSettingsCurrentUser, "Servers", "GoogleApi", server->HostPort().c_str());
        WriteEncipheredSetting(kGoogleDriveAuthSection, "AccessToken", "bench-token");
        SetAccessTokenExpiry(kGoogleDriveAuthSection, GoogleAuthNow() + 86400);
        file = folder.File("take.wav");
        std::string bytes(kFileBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 2654435761u) >> 24);
        std::ofstream(file, std::ios::binary) << bytes;
    }

    nettest::TempFolder folder;
    std::string pem, file;
    std::unique_ptr<nettest::TestServer> server;
};

UploadBench& Bench()
{
    static UploadBench bench;
    return bench;
}

void BM_GoogleDriveUpload(benchmark::State& state)
{
    UploadBench& bench = Bench();
    GoogleDriveService service;
    LNullTaskContext ctx;
    char link[260];
    for (auto _ : state) {
        if (service.UploadFile(&ctx, "/take.wav", bench.file.c_str(), link, false, nullptr) != 0) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_GoogleDriveUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CurlUpload(benchmark::State& state)
{
    UploadBench& bench = Bench();
    std::string url = "https://" + bench.server->HostPort() + "/upload/drive/v2/files?uploadType=media";
    for (auto _ : state) {
        // No "Expect: 100-continue": the server answers only after the body.
        if (!RunTool({"curl", "-s", "-f", "-o", "/dev/null", "--cacert", bench.pem, "-H", "Expect:", "-H",
                      "Authorization: Bearer bench-token", "-T", bench.file, url})) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_CurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
