#include "platform/audio/device_table.h"

#include <portaudio.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <regex>

namespace platform::audio {

namespace {

std::mutex gTableLock;
const std::vector<Device>* gTable = nullptr;

// ALSA's "(hw:c,d)" moves with the card order; the device number d does not.
std::string StableUid(const std::string& api, const std::string& name)
{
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

std::vector<Device> ScanPortAudio()
{
    std::vector<Device> devices;
    if (Pa_Initialize() != paNoError)
        return devices;
    int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info || !info->name)
            continue;
        const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
        std::string api = host && host->name ? host->name : "";
        std::string name = info->name;
        if (!Kept(api, name))
            continue;
        Device d;
        d.id = uint32_t(i) + 100;
        d.uid = StableUid(api == "ALSA" ? "alsa" : "jack", name);
        d.name = name;
        // PortAudio's count for the sound server is a placeholder.
        int outs = IsServer(name) && info->maxOutputChannels > 0 ? 2 : info->maxOutputChannels;
        int ins = IsServer(name) && info->maxInputChannels > 0 ? 2 : info->maxInputChannels;
        d.outputChannels = outs;
        if (ins > 0)
            d.inputBuffers.push_back({ins, {}});
        devices.push_back(std::move(d));
    }
    Pa_Terminate();
    return devices;
}

std::vector<Device> ListDevices()
{
    {
        std::lock_guard<std::mutex> hold(gTableLock);
        if (gTable)
            return *gTable;
    }
    const char* choice = std::getenv("KLANGOR_AUDIO");
    if (choice && std::strcmp(choice, "null") == 0)
        return NullDevices();
    std::vector<Device> devices = ScanPortAudio();
    if (devices.empty() && !(choice && std::strcmp(choice, "portaudio") == 0))
        return NullDevices();
    return devices;
}

namespace testing {

void SetDeviceTable(const std::vector<Device>* table)
{
    std::lock_guard<std::mutex> hold(gTableLock);
    gTable = table;
}

} // namespace testing

} // namespace platform::audio
