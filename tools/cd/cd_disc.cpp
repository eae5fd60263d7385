/*
 * Turns an audio CD into a track table and, when asked, names its album and tracks through
 * MusicBrainz. ReadDiscTrackTable drives the work: it reads the drive's table of contents, builds
 * numbered tracks with placeholder titles, then derives sector offsets and a disc ID from the
 * leading audio tracks. It sends up to two requests, first by disc ID and then by the offsets
 * themselves, and the Apply functions write the answer into the same CDDiscInfo. They need the
 * track table to be built already, because they fill in its entries and add none.
 * ReadTocPropertyList yields the same kind of table from a mounted disc's property list and is not
 * part of that path.
 */
#include "tools/cd/cd_disc.h"

#include "core/files/file_io.h"
#include "core/formats/json_document.h"
#include "core/formats/xml_document.h"
#include "core/net/socket_connection.h"
#include "core/settings/base64.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/sha1.h"
#include "core/threads/task_context.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// All in milliseconds, one for each stage of Fetch. The header limit applies to each header line,
// not to the head as a whole.
constexpr uint32_t kConnectTimeoutMs = 30000;
constexpr uint32_t kSendTimeoutMs = 50000;
constexpr uint32_t kHeaderTimeoutMs = 30000;
constexpr uint32_t kBodyTimeoutMs = 60000;
// Answers with every recording of a box set run to megabytes.
constexpr uint64_t kMaxBodyLength = 32u << 20;
constexpr const char* kDefaultContact = "support@orvosoftware.com";

// Cut to 259 bytes without splitting a UTF-8 sequence.
void CopyText(char out[260], const char* text)
{
    // text[n] is the first byte left out. If it is a continuation byte (10xxxxxx), the cut falls
    // inside a character, so n steps back to that character's lead byte, which is dropped too.
    // With a two-byte character at bytes 258 and 259, n goes from 259 to 258.
    size_t n = std::strlen(text);
    if (n > 259) {
        n = 259;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text, n);
    out[n] = 0;
}

// A null value gives null, so lookups can be nested without a test at each level; a missing link
// anywhere comes out as null at the end.
const LJsonValue* Member(const LJsonValue* value, const char* name)
{
    if (!value)
        return nullptr;
    const LJsonMember* m = value->FindMember(name);
    return m ? &m->value : nullptr;
}

// Never null: a missing value, a value of another type and a string without data all read as "".
const char* TextOf(const LJsonValue* value)
{
    return value && value->type == kJsonString ? value->text.Data() ? value->text.Data() : "" : "";
}

// Null for a missing value, a non-array or an index past the end, so callers use it as their
// bounds check.
const LJsonValue* ElementOf(const LJsonValue* array, uint64_t index)
{
    if (!array || array->type != kJsonArray || index >= array->ElementCount())
        return nullptr;
    return &array->Element(index);
}

uint64_t CountOf(const LJsonValue* array)
{
    return array && array->type == kJsonArray ? array->ElementCount() : 0;
}

// Album fields of a release; false without an artist credit.
bool CopyRelease(const LJsonValue* release, CDDiscInfo* info)
{
    // Date and title are written before the credits are checked, so they change even when the
    // result is false.
    CopyText(info->releaseDate, TextOf(Member(release, "date")));
    CopyText(info->album, TextOf(Member(release, "title")));
    const LJsonValue* credits = Member(release, "artist-credit");
    if (CountOf(credits) == 0)
        return false;
    CopyText(info->artist, TextOf(Member(ElementOf(credits, 0), "name")));
    // The first credit alone becomes the artist, while the full credit strings together names and
    // join phrases: "A", " feat. ", "B" gives artist "A" and credit "A feat. B".
    std::string all;
    for (uint64_t i = 0; i < CountOf(credits); ++i) {
        all += TextOf(Member(ElementOf(credits, i), "name"));
        all += TextOf(Member(ElementOf(credits, i), "joinphrase"));
    }
    CopyText(info->artistCredit, all.c_str());
    return true;
}

// Titles of the first n tracks from a medium; false when the medium has fewer.
bool CopyTitles(const LJsonValue* medium, int n, CDDiscInfo* info)
{
    const LJsonValue* tracks = Member(medium, "tracks");
    for (int j = 0; j < n; ++j) {
        const LJsonValue* track = ElementOf(tracks, uint64_t(j));
        if (!track || size_t(j) >= info->tracks.size())
            return false;
        CDTrackInfo& t = info->tracks[size_t(j)];
        t.number = uint32_t(j + 1);
        const char* title = TextOf(Member(track, "title"));
        // The first title replaces the "Track 01" placeholder and clears the flag. With the flag
        // already clear, the new title is appended to the one present.
        if (t.defaultTitle) {
            CopyText(t.title, title);
            t.defaultTitle = 0;
        } else {
            std::string joined = std::string(t.title) + title;
            CopyText(t.title, joined.c_str());
        }
    }
    return true;
}

// A lookup succeeds once a matched medium named every track.
bool TakeTitles(const LJsonValue* medium, int n, CDDiscInfo* info)
{
    if (!medium || !CopyTitles(medium, n, info))
        return false;
    info->defaultTitles = 0;
    return true;
}

bool ParseBody(const char* body, LJsonMember* root)
{
    // An empty body fails here, before the parser sees it.
    if (!body || !*body)
        return false;
    LJsonParser parser;
    return parser.ParseStrict(root, body) == 0;
}

// Sector numbers here count from the start of the program area, while the lookup counts the two
// seconds before it as well: 2 x 75 = 150 sectors. A track starting at sector 0 has offset 150. n
// must not exceed the number of tracks.
std::vector<uint32_t> AudioOffsets(const CDDiscInfo& info, int n)
{
    std::vector<uint32_t> offsets;
    for (int i = 0; i < n; ++i)
        offsets.push_back(info.tracks[size_t(i)].start + 150);
    return offsets;
}

// One request on a fresh connection; the body is the line after the head.
// 0 answered, 1 cancelled, 2 failed.
int Fetch(LTaskContext* task, const std::string& path, std::string* body)
{
    char host[260];
    GetMakerHost(MakerHost::kMusicBrainz, host);
    char contact[260];
    ReadSettingString(kSettingsCurrentUser, "Servers", "MusicBrainzContact", kDefaultContact, contact);
    LSocketConnection connection;
    // The socket calls report cancellation as 1. It is passed on unchanged so that the caller can
    // stop, while other errors become 2.
    int rc = connection.Connect(task, host, kConnectTimeoutMs);
    if (rc != 0)
        return rc == 1 ? 1 : 2;
    const std::string request = MusicBrainzRequest(path, host, contact);
    rc = connection.SendAll(task, request.data(), request.size(), kSendTimeoutMs);
    if (rc != 0)
        return rc == 1 ? 1 : 2;
    // The status line is not examined: an error answer fails as JSON.
    for (;;) {
        LStringLongTemplate<char> line;
        rc = connection.ReadLine(task, &line, kHeaderTimeoutMs);
        if (rc != 0)
            return rc == 1 ? 1 : 2;
        // The empty line ends the head; what follows is the body.
        if (line.Length() == 0)
            break;
    }
    LStringLongTemplate<char> line;
    rc = connection.ReadLine(task, &line, kBodyTimeoutMs, kMaxBodyLength);
    if (rc == 1)
        return 1;
    // A body without a final line break ends where the server closes.
    if (rc != 0 && !(line.Length() > 0 && IsPeerClosed(connection)))
        return 2;
    // The length is passed explicitly, and a line without data becomes an empty body.
    body->assign(line.Data() ? line.Data() : "", line.Length());
    connection.Close();
    return 0;
}

// Elements only: the reader keeps the blanks between tags as text nodes.
LXmlElement* FirstElement(LXmlElement* node)
{
    while (node && !node->name)
        node = node->next;
    return node;
}

const char* TextIn(const LXmlElement* element)
{
    for (const LXmlElement* c = element ? element->children : nullptr; c; c = c->next)
        if (!c->name && c->text)
            return c->text;
    return "";
}

// The value element under key in a property-list dict, or null.
LXmlElement* DictValue(LXmlElement* dict, const char* key)
{
    // A dict lists its keys and values as alternating siblings. Each round takes a pair and moves
    // k onto the value, so the loop's own step lands on the next key and a value is never taken
    // for one. A key with nothing after it ends the search.
    for (LXmlElement* k = FirstElement(dict ? dict->children : nullptr); k; k = FirstElement(k->next)) {
        LXmlElement* value = FirstElement(k->next);
        if (!value)
            return nullptr;
        if (std::strcmp(k->name, "key") == 0 && std::strcmp(TextIn(k), key) == 0)
            return value;
        k = value;
    }
    return nullptr;
}

bool IntegerIn(const LXmlElement* element, int64_t* value)
{
    if (!element || std::strcmp(element->name, "integer") != 0)
        return false;
    // strtoll leaves end at text when it finds no digits, which is how an empty or non-numeric
    // element is refused. Characters after the digits are ignored.
    char* end = nullptr;
    const char* text = TextIn(element);
    *value = std::strtoll(text, &end, 10);
    return end != text;
}

} // namespace

bool ReadTocPropertyList(const std::string& folder, platform::DiscToc* toc)
{
    // Emptied first, so nothing of an earlier disc survives a failure. After a false result the
    // table may still hold the tracks read before the bad entry.
    toc->tracks.clear();
    toc->leadOut = 0;
    LStringLongTemplate<char> text;
    if (!ReadWholeFile((folder + "/.TOC.plist").c_str(), &text) || !text.Data())
        return false;
    LXmlElement root;
    char error[260] = {};
    LXmlReader reader(text.Data(), error);
    LXmlElement::Parse(&root, &reader);
    LXmlElement* plist = LXmlElement::FindSibling(root.children, "plist");
    LXmlElement* dict = plist ? LXmlElement::FindSibling(plist->children, "dict") : nullptr;
    LXmlElement* sessions = DictValue(dict, "Sessions");
    // Only the first session is read; tracks of later sessions do not appear.
    LXmlElement* session = sessions && std::strcmp(sessions->name, "array") == 0 ? FirstElement(sessions->children)
                                                                                 : nullptr;
    if (!session)
        return false;
    LXmlElement* tracks = DictValue(session, "Track Array");
    for (LXmlElement* t = FirstElement(tracks ? tracks->children : nullptr); t && toc->tracks.size() < 255;
         t = FirstElement(t->next)) {
        int64_t block = 0;
        // Blocks before the program area would wrap round as sectors.
        if (!IntegerIn(DictValue(t, "Start Block"), &block) || block < 150 || block - 150 > UINT32_MAX)
            return false;
        const LXmlElement* data = DictValue(t, "Data");
        platform::DiscTocEntry entry;
        entry.start = uint32_t(block - 150);
        // A track counts as audio unless its Data value is the element "true"; a missing Data key
        // means audio.
        entry.audio = !(data && std::strcmp(data->name, "true") == 0);
        toc->tracks.push_back(entry);
    }
    // A session without tracks is a success with an empty table and a lead-out of 0.
    if (toc->tracks.empty())
        return true;
    int64_t leadOut = 0;
    if (!IntegerIn(DictValue(session, "Leadout Block"), &leadOut) || leadOut < 150 || leadOut - 150 > UINT32_MAX)
        return false;
    // The entries hold only starts so far, so the lead-out has to be in place before the lengths
    // are worked out.
    toc->leadOut = uint32_t(leadOut - 150);
    return platform::SetLengthsFromStarts(toc);
}

void BuildTrackTable(const platform::DiscToc& toc, CDDiscInfo* info)
{
    info->tracks.clear();
    // trackCount is a single byte, so the table stops at 255 entries and the two always agree. The
    // Apply functions refuse a table where they differ.
    const size_t count = std::min<size_t>(toc.tracks.size(), 255);
    for (size_t i = 0; i < count; ++i) {
        const platform::DiscTocEntry& e = toc.tracks[i];
        CDTrackInfo t;
        t.number = uint32_t(i + 1);
        t.start = e.start;
        // The end is the last sector of the track, not the one after it, and the length is in
        // whole seconds at 75 sectors each. A track at 0 with 15074 sectors ends at 15073 and
        // lasts 200 seconds.
        t.end = e.start + e.length - 1;
        t.length = int32_t(e.length / 75);
        t.audio = e.audio;
        t.defaultTitle = 1;
        std::snprintf(t.title, sizeof t.title, "Track %.2d", int(i + 1));
        info->tracks.push_back(t);
    }
    info->trackCount = uint8_t(count);
}

// Counts the unbroken run of audio tracks from the start. Audio, audio, data, audio gives 2, and a
// disc that begins with data gives 0, which means there is nothing to look up.
void LookupTracks(const CDDiscInfo& info, uint32_t leadOutSector, int* n, uint32_t* leadOutOffset)
{
    size_t audio = 0;
    while (audio < info.tracks.size() && info.tracks[audio].audio)
        ++audio;
    *n = int(audio);
    *leadOutOffset = audio < info.tracks.size() ? info.tracks[audio].start + 150 : leadOutSector + 150;
}

std::string MusicBrainzDiscId(int first, int last, uint32_t leadOutOffset, const std::vector<uint32_t>& offsets)
{
    // Two hex digits each for the first and last track, eight for the lead-out and for each of 99
    // track slots, and the terminator: 805 bytes, filled exactly.
    char text[2 + 2 + 8 * 100 + 1];
    int at = std::snprintf(text, sizeof text, "%02X%02X%08X", unsigned(first), unsigned(last), leadOutOffset);
    // Slots beyond the last track are written as "00000000". They are part of the hashed text, so
    // leaving them out would change the id.
    for (size_t i = 0; i < 99; ++i)
        at += std::snprintf(text + at, sizeof text - size_t(at), "%08X", i < offsets.size() ? offsets[i] : 0u);
    uint8_t digest[20];
    SHA1Digest(text, size_t(at), digest);
    LStringLongTemplate<char> encoded;
    // The hash is taken over the hex text, not over the binary numbers. Its 20 bytes encode to 28
    // characters, the last being the padding sign.
    Base64Encode(digest, sizeof digest, &encoded, kBase64NoLineBreaks);
    std::string id(encoded.Data(), encoded.Length());
    // The service's alphabet keeps the id usable in a path.
    for (char& c : id)
        c = c == '+' ? '.' : c == '/' ? '_' : c == '=' ? '-' : c;
    return id;
}

std::string MusicBrainzTocText(int n, uint32_t leadOutOffset, const std::vector<uint32_t>& offsets)
{
    // First track, last track, lead-out, then the track offsets. Two tracks at 150 and 15150 with
    // the lead-out at 30150 give "1+2+30150+150+15150".
    std::string text = "1+" + std::to_string(n) + "+" + std::to_string(leadOutOffset);
    for (uint32_t offset : offsets)
        text += "+" + std::to_string(offset);
    return text;
}

std::string MusicBrainzRequest(const std::string& path, const std::string& host, const std::string& contact)
{
    // Fetch relies on HTTP/1.0: such an answer is not sent in chunks, so the body can be read as
    // plain text up to its line break or the closing of the connection. The blank line at the end
    // completes the request.
    return "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent:  Klangor/" + kProgramVersion + " ( " +
           contact + " )\r\n\r\n";
}

bool ApplyDiscIdAnswer(const char* body, const std::string& discId, int n, CDDiscInfo* info)
{
    if (info->tracks.size() != info->trackCount)
        return false;
    LJsonMember root;
    if (!ParseBody(body, &root))
        return false;
    // Only the first release is considered, and one without an artist credit fails the lookup. Its
    // album fields are written before a medium is matched, so they can change even when the result
    // is false.
    const LJsonValue* release = ElementOf(Member(&root.value, "releases"), 0);
    if (!release || !CopyRelease(release, info))
        return false;
    std::string wanted = discId;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const LJsonValue* media = Member(release, "media");
    const LJsonValue* matched = nullptr;
    for (uint64_t m = 0; m < std::min<uint64_t>(CountOf(media), 5) && !matched; ++m) {
        const LJsonValue* medium = ElementOf(media, m);
        const LJsonValue* discs = Member(medium, "discs");
        // A medium without a disc list cannot be checked against the id and is accepted as it
        // stands. Otherwise one of its first ten discs must carry the id, compared without regard
        // to case.
        if (!discs) {
            matched = medium;
            break;
        }
        for (uint64_t d = 0; d < std::min<uint64_t>(CountOf(discs), 10); ++d) {
            std::string id = TextOf(Member(ElementOf(discs, d), "id"));
            std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (id == wanted) {
                matched = medium;
                break;
            }
        }
    }
    return TakeTitles(matched, n, info);
}

bool ApplyTocAnswer(const char* body, int n, CDDiscInfo* info)
{
    if (info->tracks.size() != info->trackCount || size_t(n) > info->tracks.size())
        return false;
    LJsonMember root;
    if (!ParseBody(body, &root))
        return false;
    const std::vector<uint32_t> offsets = AudioOffsets(*info, n);
    const LJsonValue* releases = Member(&root.value, "releases");
    const LJsonValue* matched = nullptr;
    for (uint64_t r = 0; r < CountOf(releases) && !matched; ++r) {
        const LJsonValue* release = ElementOf(releases, r);
        // The result is ignored, so a release without an artist credit can still supply the
        // titles.
        CopyRelease(release, info);
        const LJsonValue* media = Member(release, "media");
        for (uint64_t m = 0; m < CountOf(media); ++m) {
            const LJsonValue* medium = ElementOf(media, m);
            const LJsonValue* discs = Member(medium, "discs");
            if (!discs)
                continue;
            // An empty disc list leaves nothing to compare and counts as a match, whereas a medium
            // with no list at all was skipped above.
            if (CountOf(discs) == 0) {
                matched = medium;
                break;
            }
            // Only the first disc of a medium is compared. If it has no offsets, the whole answer
            // is given up, not just this medium.
            const LJsonValue* list = Member(ElementOf(discs, 0), "offsets");
            if (!list)
                return false;
            // The list may be longer than n, since only the first n offsets have to agree; a
            // shorter one cannot match.
            bool same = CountOf(list) >= uint64_t(n);
            for (int i = 0; same && i < n; ++i) {
                const LJsonValue* v = ElementOf(list, uint64_t(i));
                // A value that is not a number becomes -1, which no unsigned offset can equal.
                // Fractions are cut off before the comparison, so 150.0 matches 150.
                const double number = v->type == kJsonNumber ? v->NumberAsDouble() : -1;
                same = std::isfinite(number) && std::trunc(number) == double(offsets[size_t(i)]);
            }
            if (same) {
                matched = medium;
                break;
            }
        }
    }
    return TakeTitles(matched, n, info);
}

// Returns 0 when done, 1 when cancelled and 2 on failure. Once the drive has been read, a lookup
// that fails or finds nothing still gives 0, because the table is usable without names.
int ReadDiscTrackTable(LTaskContext* task, CDDiscInfo* info, platform::DiscToc* read)
{
    task->SetStatusText("Loading Table of Contents", 0);
    task->SetStatusText("Please Wait...", 1);
    info->trackCount = 0;
    info->tracks.clear();
    // Linux mounts no audio CD as a folder of tracks: the drive gives the table.
    platform::DiscToc toc;
    // The callback lets the drive code wait through the task; it returns false once the sleep is
    // interrupted.
    if (!platform::ReadDriveToc([task](uint32_t ms) { return task->Sleep(ms) == 0; }, info->drive, &toc))
        return 2;
    if (read)
        *read = toc;
    BuildTrackTable(toc, info);
    if (!info->lookup)
        return 0;
    // The table is already filled in at this point, although the result is a failure.
    if (info->trackCount > kMaxLookupTracks)
        return 2;
    int n = 0;
    uint32_t leadOut = 0;
    // The lead-out comes from toc because the track table does not keep it.
    LookupTracks(*info, toc.leadOut, &n, &leadOut);
    if (n == 0)
        return 0;
    const std::vector<uint32_t> offsets = AudioOffsets(*info, n);
    const std::string id = MusicBrainzDiscId(1, n, leadOut, offsets);
    std::string body;
    // The inc parameters ask for the recordings and artist credits from which the titles and album
    // fields are taken.
    int rc = Fetch(task, "/ws/2/discid/" + id + "?fmt=json&inc=recordings+artist-credits", &body);
    if (rc == 1)
        return 1;
    if (rc == 0 && ApplyDiscIdAnswer(body.c_str(), id, n, info))
        return 0;
    body.clear();
    // With "-" in place of a disc ID the service searches by the offsets alone. This runs when the
    // first request failed or its answer could not be applied, but not after a cancellation.
    rc = Fetch(task,
               "/ws/2/discid/-?toc=" + MusicBrainzTocText(n, leadOut, offsets) +
                   "&fmt=json&inc=recordings+artist-credits",
               &body);
    if (rc == 1)
        return 1;
    if (rc == 0)
        ApplyTocAnswer(body.c_str(), n, info);
    return 0;
}
