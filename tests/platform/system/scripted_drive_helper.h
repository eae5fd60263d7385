#pragma once

// Scripted drives for the CD tests: READ TOC answered from byte fixtures (the
// first few NOT READY), every command's thread and context recorded, sectors
// from a disc image, and a read that fails at chosen sectors as a damaged
// disc does.

#include "platform/system/cd_drive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace scripted {

// READ TOC of an Enhanced CD: audio at 0, 20,000 and 40,000, data (0x14) at
// 71,400, lead-out at 80,000.
inline const std::vector<uint8_t> kEnhancedToc = {
    0x00, 0x2A, 0x01, 0x04,                         //
    0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, //
    0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x4E, 0x20, //
    0x00, 0x10, 0x03, 0x00, 0x00, 0x00, 0x9C, 0x40, //
    0x00, 0x14, 0x04, 0x00, 0x00, 0x01, 0x16, 0xE8, //
    0x00, 0x14, 0xAA, 0x00, 0x00, 0x01, 0x38, 0x80,
};
// Session information: track 4 opens session 2, or track 1 the only one.
inline const std::vector<uint8_t> kSecondSessionAtTrack4 = {0x00, 0x0A, 0x01, 0x02, 0x00, 0x14,
                                                            0x04, 0x00, 0x00, 0x01, 0x16, 0xE8};
inline const std::vector<uint8_t> kOneSession = {0x00, 0x0A, 0x01, 0x01, 0x00, 0x10,
                                                 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

// The MMC side of a drive: READ TOC format 0 and 1 from fixtures.
class Mmc
{
public:
    struct Command
    {
        uint8_t format;
        std::thread::id thread;
        std::string context; // what context() said when it came
        bool notReady;
    };

    std::vector<uint8_t> toc, sessions; // an empty one is refused
    int notReadyFirst = 0;              // format-0 answers that are NOT READY first
    std::function<std::string()> context;

    platform::ScsiTransport Transport()
    {
        return [this](const uint8_t* cdb, uint8_t, void* buffer, uint32_t bufferLength, uint32_t, bool,
                      uint8_t sense[18]) {
            const uint8_t format = cdb[2] & 0x0F;
            std::lock_guard<std::mutex> lock(mutex_);
            Command command{format, std::this_thread::get_id(), context ? context() : std::string(), false};
            const std::vector<uint8_t>& answer = format == 0 ? toc : sessions;
            int status = platform::kScsiGood;
            if (cdb[0] != 0x43 || answer.empty()) {
                sense[2] = 5; // ILLEGAL REQUEST, invalid field in CDB
                sense[12] = 0x24;
                status = platform::kScsiCheckCondition;
            } else if (format == 0 && notReadyFirst > 0) {
                --notReadyFirst;
                sense[2] = 2; // NOT READY, becoming ready
                sense[12] = 4;
                command.notReady = true;
                status = platform::kScsiCheckCondition;
            } else {
                std::memset(buffer, 0, bufferLength);
                std::memcpy(buffer, answer.data(), std::min<size_t>(bufferLength, answer.size()));
            }
            commands_.push_back(command);
            return status;
        };
    }

    std::vector<Command> Commands()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    std::mutex mutex_;
    std::vector<Command> commands_;
};

// A read of the image's sectors that fails, as a drive does, at every sector
// in [badFirst, badEnd): a request reads up to the first bad one. It records
// the lowest and highest sector asked.
struct DamagedRead
{
    int32_t badFirst = -1, badEnd = -1;
    std::mutex mutex;
    int32_t lowest = INT32_MAX, highest = -1;
    int failures = 0;

    long operator()(const platform::ScriptedDiscDevice::ImageRead& read, void* buffer, int32_t first, long sectors)
    {
        const int32_t end = first + int32_t(sectors);
        long readable = sectors;
        if (first < badEnd && end > badFirst)
            readable = std::max(0, badFirst - first);
        {
            std::lock_guard<std::mutex> lock(mutex);
            lowest = std::min(lowest, first);
            highest = std::max(highest, end - 1);
            failures += readable < sectors;
        }
        if (readable == 0)
            return -1;
        const long got = read(buffer, first, readable);
        return got < 0 ? got : std::min(got, readable);
    }
};

// Registers a device under name for the drive list; removed with the object.
class Device
{
public:
    Device(const std::string& name, const std::string& image, Mmc* mmc, std::shared_ptr<DamagedRead> damage = nullptr)
        : name_(name)
    {
        auto device = std::make_shared<platform::ScriptedDiscDevice>();
        device->image = image;
        if (mmc)
            device->transport = mmc->Transport();
        if (damage)
            device->readAudio = [damage](const platform::ScriptedDiscDevice::ImageRead& read, void* buffer,
                                         int32_t first, long sectors) {
                return (*damage)(read, buffer, first, sectors);
            };
        platform::SetScriptedDiscDevice(name_, device);
    }
    ~Device() { platform::SetScriptedDiscDevice(name_, nullptr); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

} // namespace scripted
