/*
 * Turns a list of media paths into the text of a playlist and writes it in one go.
 * WritePlaylistFile drives the steps: the extension picks the format, DescribePlaylistFiles
 * collects title and length for each path, BuildPlaylistText lays them out, and the file is
 * written last. Titles depend on a tag reader that has to be installed before the first one is
 * asked for, which DescribePlaylistFiles does itself. Cancelling is possible only while the files
 * are being described, so it leaves the target file untouched.
 */
#include "tools/playlist/playlist_writer.h"

#include "audio/io/open/file_duration.h"
#include "audio/meta/tags/file_tags.h"
#include "core/files/playlist_paths.h"
#include "core/files/replace_file.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "platform/media/audio_decoder.h"

#include <cctype>
#include <cstring>

namespace {

// The file's own tags first; the platform's decoder for formats they do not cover.
bool ReadTitleTags(const char* path, char* artist, char* title)
{
    if (ReadArtistAndTitleTags(path, artist, title))
        return true;
    std::string a, t;
    if (!platform::media::ReadArtistAndTitle(path, &a, &t))
        return false;
    // Both buffers must hold 260 bytes, the size given here. When the decoder finds nothing
    // either, this step leaves them as they are.
    FormatToBuffer(artist, 260, "%s", a.c_str());
    FormatToBuffer(title, 260, "%s", t.c_str());
    return true;
}

std::string Escaped(const std::string& text)
{
    // "&quot;" is the longest replacement: six bytes for one.
    std::vector<char> out(text.size() * 6 + 1);
    // Sized for the worst case, in which every byte is replaced: a text of 3 bytes gets 3 x 6 + 1
    // = 19. An empty text still gets one byte for the terminator.
    FormatToBuffer(out.data(), int32_t(out.size()), "%H", text.c_str());
    return out.data();
}

// The rule of MakePlaylistRelativePath over whole paths: below the
// playlist's folder the rest, anything else the full path.
std::string Relative(const std::string& path, const char* playlistPath)
{
    // For the playlist "/a/lists/x.m3u" n is 8, so "/a/lists/s/1.wav" becomes "s/1.wav". The test
    // for '/' at n keeps "/a/lists2/1.wav" whole, although its first 8 bytes match. A playlist
    // directly under the root, or a name without a slash, gives n = 0 and full paths.
    const char* slash = strrchr(playlistPath, '/');
    const size_t n = slash ? size_t(slash - playlistPath) : 0;
    if (n && path.size() > n + 1 && path.compare(0, n, playlistPath, n) == 0 && path[n] == '/')
        return path.substr(n + 1);
    return path;
}

void Append(std::string* text, const char* format, const LFormatArg* args)
{
    LStringLongTemplate<char> piece;
    // 260 is only the starting capacity; the piece grows, so long paths are not cut off.
    piece.Reserve(260);
    FormatStringGrowable(&piece, format, args);
    text->append(piece.Data(), size_t(piece.Length()));
}

template <class... A> void Add(std::string* text, const char* format, const A&... args)
{
    // The list carries no count; the default-constructed argument at the end marks where it stops.
    const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
    Append(text, format, list);
}

} // namespace

void InstallPlaylistTagReader()
{
    SetPlaylistTagReader(&ReadTitleTags);
}

PlaylistType PlaylistTypeOf(const char* path)
{
    char ext[260];
    // A null path is read as empty text, which has no extension and ends as kNone.
    GetFileExtension(ext, path ? path : "");
    for (char* p = ext; *p; ++p)
        *p = char(std::tolower(static_cast<unsigned char>(*p)));
    static const struct
    {
        const char* ext;
        PlaylistType type;
    } kTypes[] = {{".pls", PlaylistType::kPls},
                  {".m3u", PlaylistType::kM3u},
                  {".xml", PlaylistType::kXml},
                  {".wpl", PlaylistType::kWpl}};
    for (const auto& t : kTypes)
        if (strcmp(ext, t.ext) == 0)
            return t.type;
    return PlaylistType::kNone;
}

bool DescribePlaylistFiles(const std::vector<std::string>& paths, std::vector<PlaylistItem>* out,
                           const std::function<bool()>& cancelled, LWindow* owner)
{
    InstallPlaylistTagReader();
    out->clear();
    for (const std::string& path : paths) {
        // Asked before each file, so a file already being read is finished first. On false, out
        // holds the items described so far. An empty function means the run cannot be cancelled.
        if (cancelled && cancelled())
            return false;
        PlaylistItem item;
        item.path = path;
        char title[260] = {};
        GetPlaylistEntryTitle(title, path.c_str());
        item.title = title;
        GetFileDurationSeconds(owner, &item.seconds, path.c_str());
        out->push_back(std::move(item));
    }
    return true;
}

std::string BuildPlaylistText(PlaylistType type, const char* playlistPath,
                              const std::vector<PlaylistItem>& items)
{
    std::string text;
    switch (type) {
    case PlaylistType::kPls: {
        text = "[playlist]\n";
        int32_t i = 0;
        for (const PlaylistItem& item : items) {
            // Counting up first numbers the entries from 1 and leaves i as the total for
            // NumberOfEntries: 2 after two items, 0 for an empty list.
            ++i;
            Add(&text, "File%d=%s\n", i, Relative(item.path, playlistPath).c_str());
            Add(&text, "Title%d=%s\n", i, item.title.c_str());
            Add(&text, "Length%d=%d\n", i, int32_t(item.seconds));
        }
        Add(&text, "NumberOfEntries=%d\n\n", i);
        text += "Version=2";
        break;
    }
    case PlaylistType::kM3u:
        text = "#EXTM3U\n";
        for (const PlaylistItem& item : items) {
            Add(&text, "#EXTINF:%d,", int32_t(item.seconds));
            text += item.title + "\n" + Relative(item.path, playlistPath) + "\n";
        }
        break;
    case PlaylistType::kXml:
        text = "<playlist>\n\n";
        // This format gets full paths, unlike the other three, which shorten those below the
        // playlist's folder.
        for (const PlaylistItem& item : items)
            text += "\t<playitem>\n\t\t<path>" + Escaped(item.path) + "</path>\n\t</playitem>\n\n";
        text += "</playlist>\n";
        break;
    case PlaylistType::kWpl: {
        char name[260] = {};
        GetFileTitle(name, playlistPath);
        // The title is escaped like the media lines: a raw '&' or '<' would
        // make the file unreadable XML.
        text = "<?wpl version=\"1.0\"?>\r\n<smil>\r\n<head>\r\n<title>" + Escaped(name) +
               "</title>\r\n</head>\r\n<body>\r\n<seq>\r\n";
        // The path is shortened before it is escaped; the other way round, a folder name
        // containing an escaped character would no longer match the playlist's own.
        for (const PlaylistItem& item : items)
            text += "<media src=\"" + Escaped(Relative(item.path, playlistPath)) + "\"/>\n";
        text += "</seq>\r\n</body>\r\n</smil>\r\n";
        break;
    }
    case PlaylistType::kNone:
        break;
    }
    return text;
}

PlaylistWriteResult WritePlaylistFile(const char* playlistPath, const std::vector<std::string>& paths,
                                      const std::function<bool()>& cancelled, LWindow* owner)
{
    const PlaylistType type = PlaylistTypeOf(playlistPath);
    // Checked first, so an unknown extension costs no reading of tags or lengths.
    if (type == PlaylistType::kNone)
        return PlaylistWriteResult::kUnknownType;
    std::vector<PlaylistItem> items;
    if (!DescribePlaylistFiles(paths, &items, cancelled, owner))
        return PlaylistWriteResult::kCancelled;
    // The whole text is built in memory before the target is touched.
    const std::string text = BuildPlaylistText(type, playlistPath, items);
    if (!WriteFileReplacing(playlistPath, text.data(), text.size()))
        return PlaylistWriteResult::kFailed;
    return PlaylistWriteResult::kWritten;
}
