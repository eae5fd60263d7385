/*
 * Finds, opens and reads optical drives and disc images through libcdio, raw MMC commands and
 * libcdio-paranoia. A drive index is looked up in the current list at each opening, and a name
 * registered as scripted is replaced by its image. ReadDriveToc takes an image's track table from
 * libcdio but a drive's from command answers, then works out lengths and trims the gap before a
 * last data session. CdAudioReader checks its sectors against the lead-out, then reads one sector
 * at a time; a thread-local pointer leads paranoia's callbacks back to the reader.
 */
#include "platform/system/cd_drive.h"

#include "platform/system/disc_drives.h"

#include <cdio/cdio.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {

namespace {

// Guards the two variables below. It is held for lookups and changes only: CurrentDiscDrives
// copies the list function and runs it unlocked, so that function may itself call
// SetDiscDriveList.
std::mutex listMutex;
std::function<std::vector<std::string>()> listOverride;
std::map<std::string, std::shared_ptr<ScriptedDiscDevice>> scriptedDevices;

std::shared_ptr<ScriptedDiscDevice> ScriptedNamed(const std::string& name)
{
    std::lock_guard<std::mutex> lock(listMutex);
    auto it = scriptedDevices.find(name);
    return it == scriptedDevices.end() ? nullptr : it->second;
}

// The reader whose paranoia read runs on this thread: libcdio-paranoia's
// callback and the drive's read function carry no pointer of their own.
thread_local CdAudioReader* reading = nullptr;

void ParanoiaCallback(long, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_SKIP && reading)
        reading->NoteSkip();
}

long ScriptedReadAudio(cdrom_drive_t*, void* buffer, lsn_t first, long sectors)
{
    return reading ? reading->ReadAudio(buffer, first, sectors) : -1;
}

CdIo_t* AsCdio(void* p)
{
    return static_cast<CdIo_t*>(p);
}

std::string HwText(const char* text, size_t size)
{
    // The field has a fixed size, and strnlen stops at its end even without a closing zero;
    // trailing padding spaces go too.
    std::string s(text, strnlen(text, size));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

void SetScriptedDiscDevice(const std::string& name, std::shared_ptr<ScriptedDiscDevice> device)
{
    std::lock_guard<std::mutex> lock(listMutex);
    if (device)
        scriptedDevices[name] = std::move(device);
    else
        scriptedDevices.erase(name);
}

void SetDiscDriveList(std::function<std::vector<std::string>()> list)
{
    std::lock_guard<std::mutex> lock(listMutex);
    listOverride = std::move(list);
}

std::vector<std::string> CurrentDiscDrives()
{
    std::function<std::vector<std::string>()> list;
    {
        std::lock_guard<std::mutex> lock(listMutex);
        list = listOverride;
    }
    return list ? list() : ListDiscDrives();
}

std::unique_ptr<DiscDrive> OpenDriveByIndex(uint8_t index)
{
    if (index == kNoDrive)
        return nullptr;
    std::vector<std::string> drives = CurrentDiscDrives();
    if (index >= drives.size())
        return nullptr;
    std::shared_ptr<ScriptedDiscDevice> scripted = ScriptedNamed(drives[index]);
    const std::string& path = scripted ? scripted->image : drives[index];
    driver_id_t driver = DRIVER_DEVICE;
    bool image = true;
    if (char* bin = cdio_is_cuefile(path.c_str())) {
        free(bin);
        driver = DRIVER_BINCUE;
    } else if (cdio_is_nrg(path.c_str())) {
        driver = DRIVER_NRG;
    } else {
        image = false;
    }
    // The image drivers accept a cue whose data file is missing or short; a
    // disc without a readable first track counts as no disc.
    CdIo_t* cdio = cdio_open(path.c_str(), driver);
    if (!cdio)
        return nullptr;
    std::unique_ptr<DiscDrive> drive(new DiscDrive());
    drive->cdio_ = cdio;
    drive->path_ = path;
    drive->image_ = image;
    drive->scripted_ = std::move(scripted);
    return drive;
}

DiscMediaStatus ReadDiscMediaStatus(uint8_t index)
{
    if (index == kNoDrive)
        return DiscMediaStatus::kUnreadable;
    const std::vector<std::string> drives = CurrentDiscDrives();
    if (index >= drives.size())
        return DiscMediaStatus::kUnreadable;
    std::string path = drives[index];
    if (std::shared_ptr<ScriptedDiscDevice> scripted = ScriptedNamed(path))
        path = scripted->image;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return DiscMediaStatus::kNoMedia; // an image that is gone is an empty drive
    if (S_ISBLK(st.st_mode)) {
        // O_NONBLOCK lets the open succeed with no disc in the drive.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return DiscMediaStatus::kUnreadable;
        const int status = ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
        close(fd);
        switch (status) {
        case CDS_DISC_OK: return DiscMediaStatus::kPresent;
        case CDS_DRIVE_NOT_READY: return DiscMediaStatus::kInTransition;
        case CDS_NO_DISC:
        case CDS_TRAY_OPEN: return DiscMediaStatus::kNoMedia;
        default: break; // no answer: whether libcdio can open it decides
        }
    }
    return OpenDriveByIndex(index) ? DiscMediaStatus::kPresent : DiscMediaStatus::kNoMedia;
}

DiscDrive::~DiscDrive()
{
    if (cdio_)
        cdio_destroy(AsCdio(cdio_));
}

std::string DiscDrive::Vendor() const
{
    cdio_hwinfo_t info{};
    if (!cdio_get_hwinfo(AsCdio(cdio_), &info))
        return {};
    return HwText(info.psz_vendor, sizeof info.psz_vendor);
}

std::string DiscDrive::Product() const
{
    cdio_hwinfo_t info{};
    if (!cdio_get_hwinfo(AsCdio(cdio_), &info))
        return {};
    return HwText(info.psz_model, sizeof info.psz_model);
}

std::string JoinDriveName(const std::string& vendor, const std::string& product)
{
    // A vendor of 251 characters still gets the space and the product, and the whole is cut to
    // 259; one of 252 or more stands without a product.
    std::string name = vendor;
    if (name.size() < 252) {
        name += ' ';
        name += product;
    }
    if (name.size() > 259)
        name.resize(259);
    return name;
}

const char* MediaTypeText(int index)
{
    static const char* const kTexts[] = {
        "CD-R",       "CD-RW",    "CD-ROM or burnt CD-R", "DVD-R",  "DVD-RW", nullptr,
        "DVD+R",      "DVD+R DL", "DVD+RW",               nullptr,  "DVD-RAM", "DVD-ROM",
        "HD-DVD-ROM", "HD-DVD-R", "HD-DVD-RAM",           "BD-ROM", "BD-R",   "BD-RE",
        nullptr,      "No Disc",
    };
    // Gaps in the table and numbers outside it both show as "No Disc". MediaTypeIndex answers
    // positions in this table, so the two must change together.
    if (index < 0 || index > kNoDiscMediaIndex || !kTexts[index])
        return kTexts[kNoDiscMediaIndex];
    return kTexts[index];
}

int DiscDrive::MediaTypeIndex() const
{
    // libcdio tells a pressed CD from a written one only through the MMC
    // profile, so every CD mode shows as the CD-ROM entry.
    switch (cdio_get_discmode(AsCdio(cdio_))) {
    case CDIO_DISC_MODE_CD_DA:
    case CDIO_DISC_MODE_CD_DATA:
    case CDIO_DISC_MODE_CD_XA:
    case CDIO_DISC_MODE_CD_MIXED:
    case CDIO_DISC_MODE_CD_I:
        return 2;
    case CDIO_DISC_MODE_DVD_R: return 3;
    case CDIO_DISC_MODE_DVD_RW: return 4;
    case CDIO_DISC_MODE_DVD_PR: return 6;
    case CDIO_DISC_MODE_DVD_PR_DL: return 7;
    case CDIO_DISC_MODE_DVD_PRW: return 8;
    case CDIO_DISC_MODE_DVD_RAM: return 10;
    case CDIO_DISC_MODE_DVD_ROM: return 11;
    case CDIO_DISC_MODE_HD_DVD_ROM: return 12;
    case CDIO_DISC_MODE_HD_DVD_R: return 13;
    case CDIO_DISC_MODE_HD_DVD_RAM: return 14;
    default: return kNoDiscMediaIndex;
    }
}

int DiscDrive::RunCommand(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t bufferLength,
                          uint32_t timeoutMs, bool isWrite, uint8_t sense[18])
{
    std::memset(sense, 0, 18);
    // The scripted transport comes before the image test, since a scripted device may be backed by
    // an image, which otherwise takes no commands.
    if (scripted_ && scripted_->transport)
        return scripted_->transport(cdb, cdbLength, buffer, bufferLength, timeoutMs, isWrite, sense);
    if (image_ || cdbLength > MAX_CDB_LEN)
        return kScsiTransportFailed;
    mmc_cdb_t block{};
    std::memcpy(block.field, cdb, cdbLength);
    driver_return_code_t rc = mmc_run_cmd(AsCdio(cdio_), timeoutMs, &block,
                                          buffer ? (isWrite ? SCSI_MMC_DATA_WRITE : SCSI_MMC_DATA_READ)
                                                 : SCSI_MMC_DATA_NONE,
                                          buffer ? bufferLength : 0, buffer);
    if (rc == DRIVER_OP_SUCCESS)
        return kScsiGood;
    cdio_mmc_request_sense_t* got = nullptr;
    // With sense data the command counts as answered by the device, without it as failed in
    // transport. The library allocates the data, so it is freed here, and at most 18 bytes fit the
    // caller's array.
    int n = mmc_last_cmd_sense(AsCdio(cdio_), &got);
    if (n <= 0 || !got)
        return kScsiTransportFailed;
    std::memcpy(sense, got, std::min(n, 18));
    cdio_free(got);
    return kScsiCheckCondition;
}

bool DiscDrive::ReadTrackTable(DiscToc* toc) const
{
    toc->tracks.clear();
    toc->leadOut = 0;
    CdIo_t* cdio = AsCdio(cdio_);
    track_t first = cdio_get_first_track_num(cdio);
    track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return false;
    lsn_t leadOut = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LSN)
        return false;
    for (track_t t = first; t < first + count && toc->tracks.size() < kMaxTocTracks; ++t) {
        lsn_t start = cdio_get_track_lsn(cdio, t);
        if (start == CDIO_INVALID_LSN || start < 0)
            return false;
        DiscTocEntry entry;
        entry.start = uint32_t(start);
        entry.audio = cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO;
        toc->tracks.push_back(entry);
    }
    toc->leadOut = uint32_t(leadOut);
    return SetLengthsFromStarts(toc);
}

// Needs the filled track table: it looks for the track starting exactly at the last session's
// first sector. With starts 0, 15000 and 200000 and a last session at 200000 the answer is 3,
// counted from 1. A last session at 0 leaves the field alone.
void DiscDrive::ReadLastSession(DiscToc* toc) const
{
    lsn_t lastSession = 0;
    if (cdio_get_last_session(AsCdio(cdio_), &lastSession) != DRIVER_OP_SUCCESS || lastSession <= 0)
        return;
    for (size_t i = 0; i < toc->tracks.size(); ++i)
        if (toc->tracks[i].start == uint32_t(lastSession))
            toc->lastSessionFirstTrack = uint32_t(i + 1);
}

bool SetLengthsFromStarts(DiscToc* toc)
{
    for (size_t i = 0; i < toc->tracks.size(); ++i) {
        // The last track runs to the lead-out: starts 0 and 15000 with lead-out 40000 give lengths
        // 15000 and 25000.
        const uint32_t next = i + 1 < toc->tracks.size() ? toc->tracks[i + 1].start : toc->leadOut;
        // A table that goes backwards would make a huge track.
        if (next < toc->tracks[i].start) {
            toc->tracks.clear();
            return false;
        }
        toc->tracks[i].length = next - toc->tracks[i].start;
    }
    return true;
}

// Lengths taken from starts count the gap between two sessions into the track before it. When that
// track is audio and the last session opens with data, the gap is cut off. lastSessionFirstTrack
// counts from 1, so 3 makes tracks[2] the opening and tracks[1] the shortened one; 0 or 1 has no
// track before it.
void TrimSessionGap(DiscToc* toc)
{
    const uint32_t n = toc->lastSessionFirstTrack;
    if (n < 2 || n > toc->tracks.size())
        return;
    const DiscTocEntry& opening = toc->tracks[n - 1];
    DiscTocEntry& before = toc->tracks[n - 2];
    // A table too short for the gap is left as read.
    if (!opening.audio && before.audio && before.length > kSessionGapSectors)
        before.length -= kSessionGapSectors;
}

const uint8_t kReadTocCommand[10] = {0x43, 0x00, 0x00, 0, 0, 0, 0x01, 0x08, 0x00, 0x00};
const uint8_t kReadSessionCommand[10] = {0x43, 0x00, 0x01, 0, 0, 0, 0x00, 0x00, 0x0C, 0x00};

bool ParseSessionAnswer(const uint8_t* answer, size_t size, uint32_t* lastSessionFirstTrack)
{
    *lastSessionFirstTrack = 0;
    // The first two bytes give, high byte first, how many bytes follow them: 10 stands for 12 in
    // all, enough to hold answer[6].
    if (size < 12 || ((uint32_t(answer[0]) << 8) | answer[1]) < 10)
        return false;
    *lastSessionFirstTrack = answer[6];
    return true;
}

bool ParseReadTocAnswer(const uint8_t* answer, size_t size, DiscToc* toc)
{
    toc->tracks.clear();
    toc->leadOut = 0;
    if (size < 4)
        return false;
    uint32_t length = (uint32_t(answer[0]) << 8) | answer[1];
    if (length < 10)
        return false;
    // The length covers 2 more header bytes and 8 per descriptor, the lead-out's included. Three
    // tracks give 2 + 4 * 8 = 34, and (34 - 10) / 8 = 3; the test below then asks for 4 + 4 * 8 =
    // 36 bytes.
    uint32_t count = std::min<uint32_t>((length - 10) / 8, kMaxTocTracks);
    // The lead-out descriptor follows the last track.
    if (4 + size_t(count + 1) * 8 > size)
        return false;
    // Descriptor i begins at byte 4 + i * 8 and ends with the start sector, high byte first: 00 00
    // 3A 98 is 15000.
    auto start = [&](uint32_t i) {
        const uint8_t* d = answer + 4 + i * 8;
        return (uint32_t(d[4]) << 24) | (uint32_t(d[5]) << 16) | (uint32_t(d[6]) << 8) | d[7];
    };
    for (uint32_t i = 0; i < count; ++i) {
        DiscTocEntry entry;
        entry.start = start(i);
        // The mask drops bit 0x20, so 0x14 and 0x34 both mean a data track; other values count as
        // audio.
        entry.audio = (answer[4 + i * 8 + 1] & 0xDF) != 0x14;
        toc->tracks.push_back(entry);
    }
    toc->leadOut = start(count);
    return SetLengthsFromStarts(toc);
}

// Answers 0 for success and 2 for failure, leaving the last status and sense in the handle. A
// drive still becoming ready is asked again after pauses of 500 ms until the time is used up: 1200
// ms gives tries with time-outs of 1200, 700, 200 and 0. Only the pauses count against the total,
// not the time the commands take.
int ExecuteScsiCommand(const ScsiSleep& sleep, ScsiDeviceHandle* handle, const uint8_t* cdb, uint8_t cdbLength,
                       void* buffer, uint32_t bufferLength, uint32_t timeoutMs, bool isWrite)
{
    if (!handle->drive && !handle->transport)
        return 2;
    uint32_t remaining = timeoutMs;
    uint32_t timeout = timeoutMs;
    for (;;) {
        std::memset(handle->sense, 0, sizeof handle->sense);
        int status = handle->transport
                         ? handle->transport(cdb, cdbLength, buffer, bufferLength, timeout, isWrite, handle->sense)
                         : handle->drive->RunCommand(cdb, cdbLength, buffer, bufferLength, timeout, isWrite,
                                                     handle->sense);
        handle->lastStatus = status;
        if (status == kScsiGood)
            return 0;
        if (status != kScsiCheckCondition)
            return 2;
        // Sense key 2 is SCSI's "not ready", here with additional code 4. Only this pair is waited
        // for; another error ends the command at once.
        const bool notReady = (handle->sense[2] & 0x0F) == 2 && handle->sense[12] == 4;
        if (!notReady || remaining < 1)
            return 2;
        remaining = remaining > 500 ? remaining - 500 : 0;
        if (!sleep(500))
            return 2;
        timeout = remaining;
    }
}

void ReleaseScsiDevice(ScsiDeviceHandle* handle)
{
    handle->drive.reset();
    handle->transport = nullptr;
}

bool ReadDriveToc(const ScsiSleep& sleep, uint8_t index, DiscToc* toc)
{
    toc->tracks.clear();
    toc->leadOut = 0;
    ScsiDeviceHandle handle;
    handle.drive = OpenDriveByIndex(index);
    if (!handle.drive || handle.drive->Name().empty())
        return false;
    bool ok;
    if (handle.drive->IsImage()) {
        ok = handle.drive->ReadTrackTable(toc);
        if (ok)
            handle.drive->ReadLastSession(toc);
    } else {
        std::vector<uint8_t> answer(kReadTocBufferSize);
        ok = ExecuteScsiCommand(sleep, &handle, kReadTocCommand, sizeof kReadTocCommand, answer.data(),
                                kReadTocBufferSize, kReadTocTimeoutMs, false) == 0 &&
             ParseReadTocAnswer(answer.data(), answer.size(), toc);
        // A drive without session information has one session.
        uint8_t sessions[kReadSessionBufferSize] = {};
        uint32_t opening = 0;
        if (ok && ExecuteScsiCommand(sleep, &handle, kReadSessionCommand, sizeof kReadSessionCommand, sessions,
                                     sizeof sessions, kReadTocTimeoutMs, false) == 0 &&
            ParseSessionAnswer(sessions, sizeof sessions, &opening))
            toc->lastSessionFirstTrack = opening;
    }
    ReleaseScsiDevice(&handle);
    // Trimming needs both the lengths and the last session, so it comes last for images and drives
    // alike.
    if (ok)
        TrimSessionGap(toc);
    return ok;
}

CdAudioReader::CdAudioReader() = default;

CdAudioReader::~CdAudioReader()
{
    Close();
}

// Takes things down in reverse order: paranoia works on the cdda drive, and that on the handle
// owned by drive_. Null members are passed over, so it also clears up after an Open that stopped
// halfway, and calling it twice does no harm.
void CdAudioReader::Close()
{
    if (paranoia_)
        cdio_paranoia_free(static_cast<cdrom_paranoia_t*>(paranoia_));
    paranoia_ = nullptr;
    // The drive object owns the libcdio handle.
    if (cdda_)
        cdio_cddap_close_no_free_cdio(static_cast<cdrom_drive_t*>(cdda_));
    cdda_ = nullptr;
    drive_.reset();
}

bool CdAudioReader::Open(uint8_t index, uint32_t firstSector, uint32_t lastSector)
{
    Close();
    if (lastSector < firstSector)
        return false;
    drive_ = OpenDriveByIndex(index);
    if (!drive_)
        return false;
    // A track is whole only when every sector lies inside the disc's audio.
    DiscToc toc;
    // lastSector belongs to the range and the lead-out is the first sector past the end: with
    // lead-out 40000 the highest accepted is 39999.
    if (!drive_->ReadTrackTable(&toc) || lastSector >= toc.leadOut)
        return false;
    cdrom_drive_t* d = cdio_cddap_identify_cdio(static_cast<CdIo_t*>(drive_->Handle()), CDDA_MESSAGE_FORGETIT,
                                                nullptr);
    if (!d)
        return false;
    cdda_ = d;
    if (cdio_cddap_open(d) != 0)
        return false;
    if (drive_->Scripted() && drive_->Scripted()->readAudio) {
        // The original function is kept for ReadAudio, and the swap is made before paranoia
        // starts, so its reads pass through the script.
        imageRead_ = reinterpret_cast<void*>(d->read_audio);
        d->read_audio = ScriptedReadAudio;
    }
    cdrom_paranoia_t* p = cdio_paranoia_init(d);
    if (!p)
        return false;
    paranoia_ = p;
    // Taking the never-skip bit out of the full mode lets paranoia give up on a bad sector instead
    // of trying without end; ReadSector turns that into a failure.
    cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    first_ = firstSector;
    last_ = lastSector;
    skipped_ = false;
    return SeekSector(0);
}

bool CdAudioReader::SeekSector(uint32_t sectorInTrack)
{
    if (!paranoia_)
        return false;
    // Clamped to one past the end: for sectors 100 to 199, asking for 500 gives 200, where
    // ReadSector answers false. skipped_ is left alone, so after a skip a seek does not make reads
    // work again.
    next_ = first_ + std::min(sectorInTrack, last_ - first_ + 1);
    cdrom_paranoia_t* p = static_cast<cdrom_paranoia_t*>(paranoia_);
    reading = this;
    cdio_paranoia_seek(p, int32_t(next_), SEEK_SET);
    // Reads stay inside the asked sectors (a seek widens them to the disc's
    // track): past a track's end there may be a gap no drive can read.
    cdio_paranoia_set_range(p, long(next_), long(last_));
    reading = nullptr;
    return true;
}

bool CdAudioReader::ReadSector(int16_t samples[kSectorFrames * 2])
{
    if (!paranoia_ || next_ > last_ || skipped_)
        return false;
    // Paranoia fills a sector it gave up on and reports it only through the
    // callback: a skip fails the read.
    reading = this;
    int16_t* got = cdio_paranoia_read_limited(static_cast<cdrom_paranoia_t*>(paranoia_), ParanoiaCallback, 20);
    reading = nullptr;
    if (!got || skipped_)
        return false;
    // The samples lie in paranoia's own buffer, so they are copied out: 4 bytes a frame, two
    // 16-bit channels. next_ moves on only after success.
    std::memcpy(samples, got, kSectorFrames * 4);
    ++next_;
    return true;
}

// ScriptedReadAudio leads here, and Open installs that only for a script with a readAudio, so
// neither pointer is tested. The script is given the image's own read as a function it can call,
// and decides what lands in buffer.
long CdAudioReader::ReadAudio(void* buffer, int32_t first, long sectors)
{
    auto* own = reinterpret_cast<long (*)(cdrom_drive_t*, void*, lsn_t, long)>(imageRead_);
    cdrom_drive_t* d = static_cast<cdrom_drive_t*>(cdda_);
    const ScriptedDiscDevice::ImageRead read = [own, d](void* b, int32_t f, long n) { return own(d, b, f, n); };
    return drive_->Scripted()->readAudio(read, buffer, first, sectors);
}

} // namespace platform
