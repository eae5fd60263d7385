/*
 * Answers which audio devices exist and which is the default, from a cached scan that is adjusted
 * at query time. ListDevices takes a copy of the table from Scan, drops ids marked gone and puts
 * in set rates; FindDevice, DefaultDevice and SetNominalRate build on that list. Scan prefers a
 * test table, else the cached one, refreshed when a rescan was asked for or KLANGOR_AUDIO changed.
 * gScanLock is taken before PortAudio's lock and the table lock. None of these mutexes is
 * recursive, so a caller must not hold PortAudioLock while it queries.
 */
#include "platform/audio/device_table.h"

#include "platform/audio/device_scan.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>

namespace platform::audio {

namespace {

// Guards the test table pointer, gSystem, the gone marks, the set rates and the named defaults. It
// is held for short copies and never through a PortAudio scan.
std::mutex gTableLock;
// Not owned: Scan copies from it at each query, so it must stay valid until another pointer or
// null is set.
const std::vector<Device>* gTable = nullptr;
// The system's table, scanned once and again only after RescanDevices. The
// scan lock is held through a scan, so a second asker waits for its table
// instead of scanning beside it.
std::mutex gScanLock;
// RescanDevices counts up; a table is current while it was scanned at the
// count in force (a rescan asked for during a scan is not lost).
std::atomic<uint64_t> gWanted{1};
// Starts below gWanted, so the first query scans. This and gScannedChoice are touched under
// gScanLock.
uint64_t gScannedAt = 0;
std::string gScannedChoice;
std::vector<Device> gSystem;
std::atomic<uint64_t> gPortAudioScans{0};
// Marks and rates are keyed by device id and kept outside gSystem, so a scan that replaces the
// table leaves them in force.
std::set<uint32_t> gGone;
std::map<uint32_t, double> gRates;
// 0 means the first device with channels of that scope, kNoDevice means that there is none.
uint32_t gDefaultOut = 0, gDefaultIn = 0;

// ALSA's "(hw:c,d)" moves with the card order; the device number d does not.
std::string StableUid(const std::string& api, const std::string& name)
{
    // With api "alsa", "USB Audio: - (hw:2,0)" becomes "alsa:USB Audio: -,0": card 2 is dropped,
    // device 0 is kept at the end.
    static const std::regex hw(R"(\s*\(hw:\d+,(\d+)\))");
    std::smatch m;
    if (std::regex_search(name, m, hw))
        return api + ":" + std::string(m.prefix()) + std::string(m.suffix()) + "," + m[1].str();
    return api + ":" + name;
}

bool Kept(const std::string& api, const std::string& name)
{
    if (api == "JACK Audio Connection Kit")
        return true;
    if (api != "ALSA")
        return false;
    // Other ALSA names, such as "dmix", stay out of the table.
    return name.find("(hw:") != std::string::npos || name == "default" || name == "pulse" || name == "pipewire";
}

bool IsServer(const std::string& name)
{
    return name == "default" || name == "pulse" || name == "pipewire";
}

} // namespace

std::vector<Device> NullDevices()
{
    Device out;
    out.id = 1;
    out.uid = "null:output";
    out.name = "Null Output";
    out.outputChannels = 2;
    Device in;
    in.id = 2;
    in.uid = "null:input";
    in.name = "Null Input";
    in.inputBuffers.push_back({2, {}});
    return {out, in};
}

std::mutex& PortAudioLock()
{
    static std::mutex* lock = new std::mutex; // units stop past static destruction
    return *lock;
}

namespace {

// ALSA tells standard error about every card and plug-in it could not open
// (dozens of lines on a machine without a sound card, in the middle of a
// -exit run's report); the table itself says what was found.
void IgnoreAlsaComplaint(const char*, int, const char*, int, const char*, ...) {}

} // namespace

std::vector<Device> ScanPortAudio()
{
    std::vector<Device> devices;
    std::lock_guard<std::mutex> pa(PortAudioLock());
    ++gPortAudioScans;
    snd_lib_error_set_handler(IgnoreAlsaComplaint);
    // A failed initialise must not be matched by Pa_Terminate, hence the early return.
    if (Pa_Initialize() != paNoError)
        return devices;
    // An error comes back as a negative count; the loop then does not run and the list stays
    // empty.
    int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        // PortAudio owns this record and its strings until Pa_Terminate, so what is needed is
        // copied into the Device.
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info || !info->name)
            continue;
        const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
        std::string api = host && host->name ? host->name : "";
        std::string name = info->name;
        if (!Kept(api, name))
            continue;
        Device d;
        // Index 3 becomes id 103, clear of the null devices' 1 and 2. The id follows PortAudio's
        // order, which may differ after another scan; the uid is what to remember a device by.
        d.id = uint32_t(i) + 100;
        d.uid = StableUid(api == "ALSA" ? "alsa" : "jack", name);
        d.name = name;
        // PortAudio's count for the sound server is a placeholder.
        int outs = IsServer(name) && info->maxOutputChannels > 0 ? 2 : info->maxOutputChannels;
        int ins = IsServer(name) && info->maxInputChannels > 0 ? 2 : info->maxInputChannels;
        d.outputChannels = outs;
        d.nominalRate = info->defaultSampleRate;
        if (ins > 0)
            d.inputBuffers.push_back({ins, {}});
        devices.push_back(std::move(d));
    }
    Pa_Terminate();
    return devices;
}

std::vector<double> Device::StandardRates()
{
    return {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000, 176400, 192000};
}

namespace {

std::vector<Device> ScanSystem(const std::string& choice)
{
    // "null" never touches PortAudio, and "portaudio" accepts an empty list; other choices fall
    // back to the null devices.
    if (choice == "null")
        return NullDevices();
    std::vector<Device> devices = ScanPortAudio();
    if (devices.empty() && choice != "portaudio")
        return NullDevices();
    return devices;
}

std::vector<Device> Scan()
{
    {
        // A test table wins before the environment or the scan lock is looked at. The braces end
        // this hold, because the table lock is taken again below.
        std::lock_guard<std::mutex> hold(gTableLock);
        if (gTable)
            return *gTable;
    }
    const char* env = std::getenv("KLANGOR_AUDIO");
    const std::string choice = env ? env : "";
    std::lock_guard<std::mutex> scanning(gScanLock);
    // Read before the scan: if RescanDevices raises the count from 1 to 2 meanwhile, gScannedAt
    // becomes 1 and the next query scans again.
    const uint64_t wanted = gWanted.load();
    if (gScannedAt != wanted || choice != gScannedChoice) {
        std::vector<Device> devices = ScanSystem(choice);
        std::lock_guard<std::mutex> hold(gTableLock);
        gSystem = std::move(devices);
        gScannedChoice = choice;
        gScannedAt = wanted;
    }
    std::lock_guard<std::mutex> hold(gTableLock);
    return gSystem;
}

} // namespace

std::vector<Device> ListDevices()
{
    // Scan has released the table lock by the time it returns, so it can be taken below. The list
    // is a copy, and changing a rate in it does not alter the cache.
    std::vector<Device> all = Scan();
    std::vector<Device> kept;
    std::lock_guard<std::mutex> hold(gTableLock);
    for (auto& d : all) {
        if (gGone.count(d.id))
            continue;
        auto rate = gRates.find(d.id);
        if (rate != gRates.end())
            d.nominalRate = rate->second;
        kept.push_back(std::move(d));
    }
    return kept;
}

bool FindDevice(uint32_t id, Device& out)
{
    for (auto& d : ListDevices())
        if (d.id == id) {
            out = std::move(d);
            return true;
        }
    return false;
}

int DefaultDevice(Scope scope, uint32_t& id)
{
    uint32_t named;
    {
        // The lock ends before ListDevices, which takes it itself.
        std::lock_guard<std::mutex> hold(gTableLock);
        named = scope == Scope::kInput ? gDefaultIn : gDefaultOut;
    }
    if (named == kNoDevice)
        return 1;
    for (const auto& d : ListDevices()) {
        // kGlobal is answered like kOutput. A named device must also be listed and have channels
        // of the scope.
        bool has = scope == Scope::kInput ? !d.inputBuffers.empty() && d.inputBuffers[0].channels > 0
                                          : d.outputChannels > 0;
        if (has && (named == 0 || d.id == named)) {
            id = d.id;
            return 0;
        }
    }
    return 1;
}

int SetNominalRate(uint32_t id, double rate)
{
    Device d;
    if (!FindDevice(id, d) || !d.rateSettable)
        return 1;
    // Compared exactly: 44100 matches the standard list, 44101 gives status 1. The rate is
    // recorded for later lists; no stream is touched here.
    for (double r : d.rates)
        if (r == rate) {
            std::lock_guard<std::mutex> hold(gTableLock);
            gRates[id] = rate;
            return 0;
        }
    return 1;
}

void MarkDeviceGone(uint32_t id)
{
    std::lock_guard<std::mutex> hold(gTableLock);
    gGone.insert(id);
}

bool IsDeviceGone(uint32_t id)
{
    std::lock_guard<std::mutex> hold(gTableLock);
    return gGone.count(id) != 0;
}

void RescanDevices()
{
    // Does not scan by itself; the cost falls on the next query that reaches the system table.
    ++gWanted;
}

namespace testing {

void SetDeviceTable(const std::vector<Device>* table)
{
    std::lock_guard<std::mutex> hold(gTableLock);
    gTable = table;
}

void SetDefaultDevice(Scope scope, uint32_t id)
{
    std::lock_guard<std::mutex> hold(gTableLock);
    (scope == Scope::kInput ? gDefaultIn : gDefaultOut) = id;
}

uint64_t PortAudioScanCount()
{
    return gPortAudioScans.load();
}

void ResetDeviceState()
{
    std::lock_guard<std::mutex> hold(gTableLock);
    gGone.clear();
    gRates.clear();
    gDefaultOut = gDefaultIn = 0;
}

} // namespace testing

} // namespace platform::audio
