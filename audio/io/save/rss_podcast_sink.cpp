/*
 * Encodes the samples into a temporary MP3 through the base class and, when finished, writes the
 * feed that announces it. The order in Finish matters: the encoder ends first, so the MP3's size
 * is final when it goes into the enclosure, and the MP3 takes its real name only after the feed is
 * written and closed. Both outputs share the base class's failure flag, so an encoding error
 * suppresses the feed and a feed error discards the temporary MP3.
 */
#include "audio/io/save/rss_podcast_sink.h"

#include "audio/io/save/save_to_file.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/formats/xml_document.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Escaped(const std::string& text)
{
    std::string out;
    AppendXmlEscaped(&out, text.c_str());
    return out;
}

std::string WithExtension(const std::string& path, const char* ext)
{
    // Only a dot inside the last path component, and not at its start, begins an extension:
    // "/a.b/show" becomes "/a.b/show.mp3" and ".feed" becomes ".feed.mp3". Without a slash, npos +
    // 1 wraps to 0, so the leading-dot test still holds.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string NameOf(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    // write may take only part of the text, so the loop goes on from where it stopped. A return of
    // 0 counts as failure, which keeps the loop from spinning.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

std::string BuildPodcastFeed(const char* title, const char* rootUrl, const char* mp3Name, int64_t mp3Length)
{
    std::string root = rootUrl ? rootUrl : "";
    // The slash is added to the copy alone, so the channel link keeps the root as it was given.
    std::string url = root;
    if (url.empty() || url.back() != '/')
        url.push_back('/');
    url += mp3Name;
    const std::string t = Escaped(title), r = Escaped(root), u = Escaped(url);
    std::string s;
    s += "<?xml version=\"1.0\" ?>\r\n";
    s += "<rss version=\"2.0\">\r\n";
    s += "  <channel>\r\n";
    s += "      <title>" + t + "</title>\r\n";
    s += "      <description>" + t + "</description>\r\n";
    s += "      <link>" + r + "</link>\r\n";
    s += "      <item>\r\n";
    s += "         <title>" + t + "</title>\r\n";
    s += "         <description>" + t + "</description>\r\n";
    s += "         <enclosure url=\"" + u + "\" length=\"" + std::to_string(mp3Length) +
         "\" type=\"audio/mpeg\" />\r\n";
    s += "      </item>\r\n";
    s += "  </channel>\r\n";
    s += "</rss>\r\n";
    return s;
}

LRssPodcastSink::LRssPodcastSink(const std::string& feedPath, const std::string& feedTarget,
                                 const std::string& mp3Temp, const std::string& mp3Target, const char* rootUrl,
                                 const MP3EncoderSettings* settings, uint32_t rate, uint8_t channels)
    : LMP3FileSink(mp3Temp.empty() ? nullptr : mp3Temp.c_str(), settings, rate, channels),
      feedPath_(feedPath), feedTarget_(feedTarget), mp3Temp_(mp3Temp), mp3Target_(mp3Target),
      rootUrl_(rootUrl ? rootUrl : "")
{
    // Without a temporary name the sink starts out failed, so Finish writes no feed and has
    // nothing to unlink.
    if (mp3Temp_.empty())
        SetFailed();
}

LRssPodcastSink::~LRssPodcastSink()
{
    // A sink destroyed without Finish still completes its feed here, while its own members exist;
    // after an earlier Finish this does nothing.
    Finish();
}

void LRssPodcastSink::Finish()
{
    if (feedDone_)
        return;
    // Set before the work, so a failed attempt is not repeated by the destructor.
    feedDone_ = true;
    LMP3FileSink::Finish();
    if (!HasFailed()) {
        char title[260];
        GetFileTitle(title, feedTarget_.c_str());
        struct stat st;
        // The size comes from the temporary because the MP3 has not been moved yet. A failed stat
        // gives length 0 and does not fail the save.
        int64_t length = stat(mp3Temp_.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
        std::string feed = BuildPodcastFeed(title, rootUrl_.c_str(), NameOf(mp3Target_).c_str(), length);
        int fd =
            OpenLockedOutput(feedPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, LOCK_EX, 0);
        bool ok = fd >= 0 && WriteAll(fd, feed);
        // close can report a write error that write did not, so its result counts too.
        if (fd >= 0 && close(fd) != 0)
            ok = false;
        // Inside a save the MP3 moves into place with the feed (and is
        // dropped with it on cancel); on its own it moves now.
        if (!ok || (!AddSaveCompanion(feedPath_.c_str(), mp3Temp_.c_str(), mp3Target_.c_str()) &&
                    !CommitSiblingFile(mp3Temp_.c_str(), mp3Target_.c_str())))
            SetFailed();
    }
    if (HasFailed() && !mp3Temp_.empty())
        unlink(mp3Temp_.c_str());
}

// The MP3 is named after the save's target, not after path: a target "show.rss" gives "show.mp3"
// even when path is a temporary.
void CreateRssPodcastSink(LSoundSink* out, const char* path, uint32_t rate, uint8_t channels)
{
    MP3EncoderSettings settings;
    LoadMP3EncoderSettings(&settings, nullptr);
    char root[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RSSEncode", "RootURL", "", root);
    const std::string target = GetSaveTargetOf(path);
    const std::string mp3Target = WithExtension(target, ".mp3");
    std::string mp3Temp = MakeSiblingTempFile(mp3Target.c_str());
    *out = LSoundSink(
        new LRssPodcastSink(path, target, mp3Temp, mp3Target, root, &settings, rate, channels));
}
