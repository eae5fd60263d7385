#include "promo/stock/stock_server_helper.h"

#include "platform/net/tls_client.h"
#include "promo/stock/stock_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace stocktest {

std::string Scramble(const std::string& payload, const std::string& header)
{
    std::string out = header.substr(0, 15);
    out.resize(15, ' ');
    for (unsigned char c : payload)
        out.push_back(char(c ^ kStockScrambleMask));
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FilesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_directory())
            files.push_back(std::filesystem::relative(it->path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

StockServer::StockServer() : authority_("Stock Test Authority")
{
    platform::SetTlsExtraTrustFile(authority_.WritePem(root.path(), "ca.pem").c_str());
    const std::string served = root.path() + "/served";
    std::filesystem::create_directories(served);
    server_ = std::make_unique<nettest::TestServer>(
        [served](nettest::TestPeer& peer, const nettest::TestRequest& request) {
            std::string target = request.target;
            const std::string prefix = "/stock/";
            std::string body;
            bool found = false;
            if (target.compare(0, prefix.size(), prefix) == 0 && target.find("..") == std::string::npos) {
                // The client sends names URL-encoded; the files carry them plain.
                std::string path;
                for (size_t i = prefix.size(); i < target.size(); ++i) {
                    if (target[i] == '%' && i + 2 < target.size()) {
                        path.push_back(char(std::stoi(target.substr(i + 1, 2), nullptr, 16)));
                        i += 2;
                    } else {
                        path.push_back(target[i]);
                    }
                }
                struct stat st;
                const std::string file = served + "/" + path;
                if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    body = ReadFile(file);
                    found = true;
                }
            }
            if (found)
                peer.Write("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
            else
                peer.Write("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
        },
        authority_.MakeServerContext("DNS:localhost,IP:127.0.0.1"));
}

StockServer::~StockServer()
{
    server_.reset();
    platform::SetTlsExtraTrustFile(nullptr);
}

void StockServer::Put(const std::string& path, const std::string& bytes)
{
    WriteFile(root.path() + "/served/" + path, bytes);
}

void StockServer::Remove(const std::string& path)
{
    std::filesystem::remove(root.path() + "/served/" + path);
}

std::string StockServer::BaseUrl() const
{
    return server_->Url("/stock", true);
}

std::vector<std::string> StockServer::Targets()
{
    std::vector<std::string> targets;
    for (const auto& r : server_->Requests())
        targets.push_back(r.target);
    return targets;
}

StockSandbox::StockSandbox()
{
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const char* value = getenv(name);
        saved_.push_back({name, value ? value : ""});
    }
    setenv("HOME", folder().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder() + "/cache").c_str(), 1);
}

StockSandbox::~StockSandbox()
{
    for (const auto& [name, value] : saved_) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

} // namespace stocktest
