#pragma once

// The stock service on 127.0.0.1 over TLS: files written into a served
// folder (".ns" files scrambled here, by the test's own hand), a 404 for
// anything else, the targets asked for recorded. A sandbox points HOME and
// the XDG folders at a temporary folder, so settings, the shared XML file and
// the cache are the test's own.

#include "core/net/net_test_helper.h"

#include <memory>
#include <string>
#include <vector>

namespace stocktest {

std::string Scramble(const std::string& payload, const std::string& header = "0123456789ABCDE");
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Every file below folder, relative, sorted.
std::vector<std::string> FilesBelow(const std::string& folder);

class StockServer
{
public:
    StockServer();
    ~StockServer();
    // Writes bytes at the served path ("Music/index.csv").
    void Put(const std::string& path, const std::string& bytes);
    void Remove(const std::string& path);
    std::string BaseUrl() const; // https://127.0.0.1:port/stock
    std::vector<std::string> Targets();

    nettest::TempFolder root;

private:
    nettest::TestAuthority authority_;
    std::unique_ptr<nettest::TestServer> server_;
};

// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME in a fresh folder.
class StockSandbox
{
public:
    StockSandbox();
    ~StockSandbox();
    const std::string& folder() const { return folder_.path(); }
    std::string DefaultCache() const { return folder_.path() + "/data/klangor/Orvo Software/Stock/Audio"; }

private:
    nettest::TempFolder folder_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

} // namespace stocktest
