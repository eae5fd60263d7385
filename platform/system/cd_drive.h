#pragma once

// Optical drives on libcdio: a drive is found by its index in the current
// device list on every use (indices move when devices come and go), named,
// asked for its media type and table of contents, sent MMC commands, and read
// as CD audio through libcdio-paranoia. Disc images (cue/bin, nrg) open
// through libcdio's image drivers, which answer no MMC commands; a scripted
// device pairs an image with a transport that answers them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr uint8_t kNoDrive = 255;
constexpr int kMaxScannedDrives = 8;
constexpr int kNoDiscMediaIndex = 19;
constexpr uint32_t kSectorFrames = 588; // 2352 bytes of 16-bit stereo
constexpr uint32_t kMaxTocTracks = 254;

// Replaces the device list the drive layer looks drives up in (paths of
// devices or disc images); null goes back to the system's drives.
void SetDiscDriveList(std::function<std::vector<std::string>()> list);
std::vector<std::string> CurrentDiscDrives();

class DiscDrive;

// Null for kNoDrive, an index past the list, or a device libcdio cannot open
// (an empty drive, a missing or damaged image).
std::unique_ptr<DiscDrive> OpenDriveByIndex(uint8_t index);

// What a drive says of its media now. Unreadable when the drive is gone
// from the list or cannot be asked.
enum class DiscMediaStatus
{
    kUnreadable,
    kNoMedia,
    kPresent,
    kInTransition, // the tray moves or the disc spins up
};
DiscMediaStatus ReadDiscMediaStatus(uint8_t index);

// "vendor product": the product joins only while the vendor is shorter than
// 252 bytes, and the whole is cut to 259 bytes.
std::string JoinDriveName(const std::string& vendor, const std::string& product);

// Media type index of the drive table (19 "No Disc" for no disc or any type
// the table does not hold) and its text.
const char* MediaTypeText(int index);

struct DiscTocEntry
{
    uint32_t start = 0;  // logical block address
    uint32_t length = 0; // sectors
    uint8_t audio = 0;
};

struct DiscToc
{
    std::vector<DiscTocEntry> tracks;
    uint32_t leadOut = 0;
    // 1-based number of the track that opens the last session; 0 or 1 for a
    // single-session disc.
    uint32_t lastSessionFirstTrack = 0;
};

// Sectors between the end of a first session's audio and the data track
// that opens the next session: lead-out 6,750, lead-in 4,500, pregap 150.
constexpr uint32_t kSessionGapSectors = 11400;

// On an Enhanced CD the audio track before the data track that opens the
// last session ends kSessionGapSectors before it (a drive cannot read the
// gap). Starts and the lead-out stay as read.
void TrimSessionGap(DiscToc* toc);

// Each length is the next start (the lead-out after the last) minus the
// track's own; false, with no tracks left, when starts go backwards.
bool SetLengthsFromStarts(DiscToc* toc);

// The READ TOC format-0 answer in logical blocks. False when the data length
// is below 10, the descriptors run past the buffer, or starts go backwards.
bool ParseReadTocAnswer(const uint8_t* answer, size_t size, DiscToc* toc);

// The 10-byte READ TOC command of the table of contents from track 1.
extern const uint8_t kReadTocCommand[10];
constexpr uint32_t kReadTocBufferSize = 2048;
constexpr uint32_t kReadTocTimeoutMs = 20000;

// READ TOC format 1, the session information, and its 12-byte answer: the
// number of the first track of the last session. False when the answer is
// shorter than one descriptor.
extern const uint8_t kReadSessionCommand[10];
constexpr uint32_t kReadSessionBufferSize = 12;
bool ParseSessionAnswer(const uint8_t* answer, size_t size, uint32_t* lastSessionFirstTrack);

// One MMC command as a transport runs it. Answers kScsiGood, kScsiCheckCondition
// (sense filled) or anything else for a transport failure.
enum : int
{
    kScsiGood = 0,
    kScsiCheckCondition = 2,
    kScsiTransportFailed = -1,
};
using ScsiTransport = std::function<int(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t bufferLength,
                                        uint32_t timeoutMs, bool isWrite, uint8_t sense[18])>;

// A drive without hardware: its MMC commands go to transport and its sectors
// come from the disc image at image through libcdio's image driver (without a
// transport the image's own tables answer, as for a plain image). readAudio,
// when set, stands between libcdio-paranoia and the image's sectors as a
// drive's audio read does: it gets the image's own read and answers the
// sectors read, fewer on a read error.
struct ScriptedDiscDevice
{
    using ImageRead = std::function<long(void* buffer, int32_t first, long sectors)>;
    std::string image;
    ScsiTransport transport;
    std::function<long(const ImageRead& read, void* buffer, int32_t first, long sectors)> readAudio;
};

// Drive list entries equal to name open device; a null device removes it.
void SetScriptedDiscDevice(const std::string& name, std::shared_ptr<ScriptedDiscDevice> device);

struct ScsiDeviceHandle
{
    std::unique_ptr<DiscDrive> drive;
    ScsiTransport transport; // the drive's own when empty
    int lastStatus = kScsiTransportFailed;
    uint8_t sense[18] = {};
};

// Sleeps ms; false when the caller's task was cancelled.
using ScsiSleep = std::function<bool(uint32_t ms)>;

// 0 done, 2 failed. NOT READY with additional sense 4 is retried every 500 ms
// (slept through sleep) while time-out remains.
int ExecuteScsiCommand(const ScsiSleep& sleep, ScsiDeviceHandle* handle, const uint8_t* cdb, uint8_t cdbLength,
                       void* buffer, uint32_t bufferLength, uint32_t timeoutMs, bool isWrite);
// Safe to call again.
void ReleaseScsiDevice(ScsiDeviceHandle* handle);

class DiscDrive
{
public:
    ~DiscDrive();
    DiscDrive(const DiscDrive&) = delete;
    DiscDrive& operator=(const DiscDrive&) = delete;

    const std::string& Path() const { return path_; }
    // A plain image: no MMC commands, the track functions give the table.
    bool IsImage() const { return image_ && !(scripted_ && scripted_->transport); }
    const std::shared_ptr<ScriptedDiscDevice>& Scripted() const { return scripted_; }
    std::string Vendor() const;
    std::string Product() const;
    std::string Name() const { return JoinDriveName(Vendor(), Product()); }
    int MediaTypeIndex() const;
    // Runs one command on the drive; plain images fail it.
    int RunCommand(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t bufferLength, uint32_t timeoutMs,
                   bool isWrite, uint8_t sense[18]);
    // The table of contents from libcdio's track functions (what image drivers offer).
    bool ReadTrackTable(DiscToc* toc) const;
    // The track that opens the last session, from libcdio's session data
    // (none for a cue sheet); left alone without one.
    void ReadLastSession(DiscToc* toc) const;
    void* Handle() const { return cdio_; }

private:
    friend std::unique_ptr<DiscDrive> OpenDriveByIndex(uint8_t index);
    DiscDrive() = default;
    void* cdio_ = nullptr;
    std::string path_;
    bool image_ = false;
    std::shared_ptr<ScriptedDiscDevice> scripted_;
};

// The drive's table: READ TOC through MMC for a device (format 0, then the
// session information), the track functions and libcdio's session data for an
// image; the session gap trimmed. False when neither answers.
bool ReadDriveToc(const ScsiSleep& sleep, uint8_t index, DiscToc* toc);

// Reads sectors first..last of a drive as 44.1 kHz 16-bit stereo through
// libcdio-paranoia.
class CdAudioReader
{
public:
    CdAudioReader();
    ~CdAudioReader();
    CdAudioReader(const CdAudioReader&) = delete;
    CdAudioReader& operator=(const CdAudioReader&) = delete;

    bool Open(uint8_t index, uint32_t firstSector, uint32_t lastSector);
    uint64_t Frames() const { return uint64_t(last_ - first_ + 1) * kSectorFrames; }
    // One sector of kSectorFrames stereo frames at the reading position;
    // false past the end, on a read failure, and from the first sector
    // libcdio-paranoia gave up on (skipped) onwards.
    bool ReadSector(int16_t samples[kSectorFrames * 2]);
    // Moves to the sector holding frame.
    bool SeekSector(uint32_t sectorInTrack);
    uint32_t SectorPosition() const { return next_ - first_; }

    // Called by the drive layer while this reader reads.
    void NoteSkip() { skipped_ = true; }
    long ReadAudio(void* buffer, int32_t first, long sectors);

private:
    void Close();
    std::unique_ptr<DiscDrive> drive_;
    void* imageRead_ = nullptr; // the cdda read_audio the image driver set
    bool skipped_ = false;
    void* cdda_ = nullptr;
    void* paranoia_ = nullptr;
    uint32_t first_ = 0;
    uint32_t last_ = 0;
    uint32_t next_ = 0;
};

} // namespace platform
