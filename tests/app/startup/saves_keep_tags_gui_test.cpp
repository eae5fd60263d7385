// A save keeps every tag its source held and invents none. The real program
// under X saves sources that mutagen tagged (`klangor IN -saveas OUT -exit`)
// to every format with tags; mutagen reads source and result alike into the
// same plain fields, and each field a row names must come out as mutagen
// found it in the source.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/main_window_on_display_helper.h"
#include "tests/app/media_tools_helper.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/installed_package.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the real program on small tagged sound files made on the spot and compares source and
// result field by field. SetUp writes the two embedded Python scripts to disk and runs the first
// to make the sources. The first test turns the rows of kSources into jobs, lets RunAll start a
// program for each, and reads the files with Probe once the programs have ended. The second test
// takes one source through the window and reads it with the same Probe. Values are Python repr
// text, so they are compared as plain strings.
extern char** environ;

namespace {

// Makes the sources in the folder given as its argument.
const char* const kMakeSources = R"py(
import sys, subprocess, mutagen
from mutagen.id3 import ID3, TIT2, COMM, USLT, TXXX, UFID, WOAR, WCOM, POPM
from mutagen.apev2 import APEValue, BINARY
from mutagen.asf import ASF, ASFByteArrayAttribute
from mutagen.flac import FLAC
from mutagen.musepack import Musepack
from mutagen.oggvorbis import OggVorbis
from mutagen.oggopus import OggOpus
from mutagen.mp4 import MP4, MP4Cover
d = sys.argv[1]
def run(*a): subprocess.run(a, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wav = d + '/plain.wav'
run('sox', '-n', '-r', '44100', '-c', '2', '-b', '16', wav, 'synth', '1.5', 'sine', '440', 'gain', '-6')
run('ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'testsrc=s=32x32', '-frames:v', '1', '-y', d + '/cover.jpg')
run('ffmpeg', '-v', 'error', '-f', 'lavfi', '-i', 'color=red:s=6x4', '-frames:v', '1', '-y', d + '/cover.png')
jpeg = open(d + '/cover.jpg', 'rb').read()
png = open(d + '/cover.png', 'rb').read()
# A FLAC with an ID3v2.4 tag put in front of its "fLaC".
flac = d + '/id3front.flac'
run('flac', '-s', '-f', '-T', 'TITLE=Hello', '-T', 'ARTIST=World', '-T', 'LYRICS=Flac lyrics', '-o', flac, wav)
open(d + '/front.id3', 'wb').close()
t = ID3()
t.add(TIT2(encoding=3, text='FromID3'))
t.save(d + '/front.id3', v2_version=4, padding=lambda info: 0)
stream = open(flac, 'rb').read()
open(flac, 'wb').write(open(d + '/front.id3', 'rb').read() + stream)
# An MP3 whose only comment is a described one.
mp3 = d + '/itunnorm.mp3'
run('lame', '--quiet', wav, mp3)
t = ID3()
t.add(TIT2(encoding=1, text='Song'))
t.add(COMM(encoding=0, lang='eng', desc='iTunNORM', text=' 00000F04 00000F03'))
t.add(USLT(encoding=1, lang='eng', desc='', text='Mp3 lyrics'))
t.save(mp3, v2_version=3)
# An MP3 with only an ID3v1 tag, its fields padded with blanks; the artist
# is UTF-8 bytes.
padded = d + '/padded.mp3'
run('lame', '--quiet', wav, padded)
v1 = (b'TAG' + b'Too Close'.ljust(30) + 'Jóga'.encode('utf-8').ljust(30) + b'Forever'.ljust(30) + b'2015' +
      b' ' * 30 + b'\xff')
open(padded, 'ab').write(v1)
# Disc numbers as Vorbis comments in Ogg Vorbis and Opus.
run('oggenc', '-Q', '-o', d + '/disc.ogg', wav)
run('opusenc', '--quiet', wav, d + '/disc.opus')
for f in (OggVorbis(d + '/disc.ogg'), OggOpus(d + '/disc.opus')):
    f['title'] = 'Disc'
    f['discnumber'] = '1'
    f['disctotal'] = '2'
    f['lyrics'] = 'Ogg lyrics'
    f.save()
# An M4A with repeated keys, two covers and lyrics.
m4a = d + '/multi.m4a'
run('ffmpeg', '-v', 'error', '-i', wav, '-c:a', 'aac', '-y', m4a)
f = MP4(m4a)
f['\xa9nam'] = 'Multi'
f['\xa9ART'] = ['First Artist', 'Second Artist']
f['\xa9gen'] = ['Jazz', 'Blues']
f['\xa9lyr'] = 'M4a lyrics'
f['covr'] = [MP4Cover(jpeg, MP4Cover.FORMAT_JPEG), MP4Cover(png, MP4Cover.FORMAT_PNG)]
# A freeform item (its "mean" and "name" before the data) stands before the covers.
f['----:com.apple.iTunes:CATALOGNUMBER'] = b'CAT-1'
f.save()
# Freeform items: the recording's, and the encoded sound's own.
m4a = d + '/freeform.m4a'
run('ffmpeg', '-v', 'error', '-i', wav, '-c:a', 'aac', '-y', m4a)
f = MP4(m4a)
f['\xa9nam'] = 'Freeform'
f['----:com.apple.iTunes:CATALOGNUMBER'] = b'CAT-2'
f['----:com.apple.iTunes:MusicBrainz Album Id'] = [b'1f2e-aa', b'1f2e-bb']
f['----:com.apple.iTunes:iTunSMPB'] = b' 00000000 00000840 000001C0'
f.save()
# An MP3 with what names the recording (user texts, an identifier, web
# addresses) and what names its encoded sound (a loudness figure).
mp3 = d + '/ids.mp3'
run('lame', '--quiet', wav, mp3)
t = ID3()
t.add(TIT2(encoding=1, text='Ids'))
t.add(TXXX(encoding=1, desc='MusicBrainz Album Id', text='1f2e-aa'))
t.add(TXXX(encoding=1, desc='CATALOGNUMBER', text='CAT-3'))
t.add(TXXX(encoding=1, desc='REPLAYGAIN_TRACK_GAIN', text='-6.00 dB'))
t.add(UFID(owner='http://musicbrainz.org', data=b'9a8b-cc'))
t.add(WOAR(url='http://example.org/artist'))
t.add(WCOM(url='http://example.org/buy'))
t.add(WCOM(url='http://example.org/buy-too'))
t.add(POPM(email='a@example.org', rating=196, count=5))
t.add(POPM(email='b@example.org', rating=64))
t.save(mp3, v2_version=3)
# A content group: MP4's grouping atom, and a FLAC CATEGORY.
m4a = d + '/grouping.m4a'
run('ffmpeg', '-v', 'error', '-i', wav, '-c:a', 'aac', '-y', m4a)
f = MP4(m4a)
f.update({'\xa9nam': 'Grouping', '\xa9grp': 'Live Sets'})
f.save()
flac = d + '/category.flac'
run('flac', '-s', '-f', '-o', flac, wav)
f = FLAC(flac)
f.update({'title': 'Category', 'category': 'Live Sets'})
f.save()
# Sort names and the compilation flag in FLAC and MP4.
flac = d + '/sorts.flac'
run('flac', '-s', '-f', '-o', flac, wav)
f = FLAC(flac)
f.update({'title': 'Sorts', 'albumartistsort': 'Band, The', 'artistsort': 'Singer, A', 'albumsort': 'Album, An',
          'titlesort': 'Sorts, The', 'composersort': 'Writer, A', 'compilation': '1'})
f.save()
m4a = d + '/sorts.m4a'
run('ffmpeg', '-v', 'error', '-i', wav, '-c:a', 'aac', '-y', m4a)
f = MP4(m4a)
f.update({'\xa9nam': 'Sorts', 'soaa': 'Band, The', 'soar': 'Singer, A', 'soal': 'Album, An', 'sonm': 'Sorts, The',
          'soco': 'Writer, A', 'cpil': True})
f.save()
# WMA attributes and a Musepack stream's APEv2 tag, each with a cover.
wma = d + '/tagged.wma'
run('ffmpeg', '-v', 'error', '-i', wav, '-c:a', 'wmav2', '-y', wma)
f = ASF(wma)
f['Title'] = 'Wma Title'
f['Author'] = 'Wma Artist'
f['WM/AlbumTitle'] = 'Wma Album'
f['WM/Genre'] = 'Jazz'
f['Description'] = 'Wma comment'
f['Copyright'] = '(c) Wma'
mime = 'image/jpeg'.encode('utf-16-le') + b'\0\0'
f['WM/Picture'] = [ASFByteArrayAttribute(b'\3' + len(jpeg).to_bytes(4, 'little') + mime + b'\0\0' + jpeg)]
f.save()
mpc = d + '/tagged.mpc'
run('mpcenc', '--silent', wav, mpc)
f = Musepack(mpc)
f.add_tags()
f.tags.update({'Title': 'Mpc Title', 'Artist': 'Mpc Artist', 'Album': 'Mpc Album', 'Genre': 'Blues',
               'Comment': 'Mpc comment'})
f.tags['Cover Art (Front)'] = APEValue(b'cover.jpg\0' + jpeg, BINARY)
f.save()
# An ID3v2.2 tag (which mutagen does not write): a title and a disc number.
def frame22(fid, text):
    body = b'\0' + text
    return fid + len(body).to_bytes(3, 'big') + body
frames = frame22(b'TT2', b'Two Two') + frame22(b'TPA', b'1/2')
size = bytes([len(frames) >> 21 & 0x7F, len(frames) >> 14 & 0x7F, len(frames) >> 7 & 0x7F, len(frames) & 0x7F])
mp3 = d + '/tpa.mp3'
run('lame', '--quiet', wav, mp3)
stream = open(mp3, 'rb').read()
open(mp3, 'wb').write(b'ID3\2\0\0' + size + frames + stream)
)py";

// The file's tags as mutagen reads them, one "field=repr" line per field,
// the same fields for every format.
const char* const kProbe = R"py(
import sys, hashlib, base64, mutagen
from mutagen.flac import Picture
p = sys.argv[1]
ext = p.rsplit('.', 1)[1].lower()
f = mutagen.File(p)
t = f.tags if f is not None and f.tags is not None else {}
out = {}
def md5(b): return hashlib.md5(b).hexdigest()[:12]
# Sort names and the compilation flag: Vorbis names, ID3 frames, MP4 atoms.
SORTS = [('albumartistsort', 'TSO2'), ('artistsort', 'TSOP'), ('albumsort', 'TSOA'), ('titlesort', 'TSOT'),
         ('composersort', 'TSOC'), ('compilation', 'TCMP')]
MP4SORTS = ['soaa', 'soar', 'soal', 'sonm', 'soco', 'cpil']
# Loudness and gapless figures of the encoded sound, which a save re-encodes.
def sound(name): return name.lower().startswith('replaygain_') or name.lower() in ('itunnorm', 'itunsmpb', 'itunpgap')
if ext in ('mp3', 'wav', 'aiff', 'aif'):
    def texts(fid): return [str(x) for fr in (t.getall(fid) if t else []) for x in fr.text]
    def split(vals): return [v for s in vals for v in s.split('/')]
    out['title'] = texts('TIT2')
    out['artist'] = split(texts('TPE1'))
    out['album'] = texts('TALB')
    out['genre'] = split([g for fr in (t.getall('TCON') if t else []) for g in fr.genres])
    out['disc'] = texts('TPOS')
    out['lyrics'] = [fr.text for fr in (t.getall('USLT') if t else [])]
    out['comment'] = [x for fr in (t.getall('COMM') if t else []) if fr.desc == '' for x in fr.text]
    out['pictures'] = [(fr.mime, md5(fr.data)) for fr in (t.getall('APIC') if t else [])]
    v1 = ''
    if ext == 'mp3':
        raw = open(p, 'rb').read()[-128:]
        if raw[:3] == b'TAG':
            c = raw[97:125] if raw[125] == 0 and raw[126] != 0 else raw[97:127]
            v1 = c.split(b'\0')[0].strip().decode('latin1')
    out['v1comment'] = v1
    notes = [(fr.desc, list(fr.text)) for fr in (t.getall('TXXX') if t else [])]
    out['txxx'] = sorted(n for n in notes if not sound(n[0]))
    out['soundnotes'] = sorted(n for n in notes if sound(n[0]))
    out['ufid'] = [(fr.owner, fr.data.decode('latin1')) for fr in (t.getall('UFID') if t else [])]
    out['sorts'] = sorted((name, ', '.join(texts(fid))) for name, fid in SORTS if texts(fid))
    out['grouping'] = texts('TIT1')
    out['ratings'] = sorted((fr.email, fr.rating, getattr(fr, 'count', 0)) for fr in (t.getall('POPM') if t else []))
    out['urls'] = sorted((k[:4], fr.url) for k, fr in (t.items() if t else []) if k[0] == 'W' and k[:4] != 'WXXX')
elif ext in ('flac', 'ogg', 'opus'):
    def vals(k): return list(t.get(k, [])) if t else []
    out['title'] = vals('title')
    out['artist'] = vals('artist')
    out['album'] = vals('album')
    out['genre'] = vals('genre')
    n, total = vals('discnumber'), vals('disctotal')
    out['disc'] = [n[0] + ('/' + total[0] if total and '/' not in n[0] else '')] if n else []
    out['lyrics'] = vals('lyrics')
    out['comment'] = vals('comment')
    pics = f.pictures if ext == 'flac' else [Picture(base64.b64decode(b)) for b in vals('metadata_block_picture')]
    out['pictures'] = [(x.mime, md5(x.data)) for x in pics]
    out['v1comment'] = ''
    out['soundnotes'] = sorted(k for k in (t.keys() if t else []) if sound(k))
    out['sorts'] = sorted((name, ', '.join(vals(name))) for name, fid in SORTS if vals(name))
    out['grouping'] = vals('category')
elif ext in ('wma', 'asf'):
    def vals(k): return [str(v) for v in t.get(k, [])] if t else []
    out['title'] = vals('Title')
    out['artist'] = vals('Author')
    out['album'] = vals('WM/AlbumTitle')
    out['genre'] = vals('WM/Genre')
    out['comment'] = vals('Description')
    out['pictures'] = []
    for v in (t.get('WM/Picture', []) if t else []):
        b = bytes(v.value)
        mime_end = b.index(b'\0\0', 5)
        mime_end += (mime_end - 5) % 2
        desc_end = b.index(b'\0\0', mime_end + 2)
        desc_end += (desc_end - mime_end) % 2
        out['pictures'].append((b[5:mime_end].decode('utf-16-le'), md5(b[desc_end + 2:])))
    out['v1comment'] = ''
elif ext in ('mpc', 'mpp', 'wv', 'ape'):
    def vals(k): return list(t[k]) if t and k in t else []
    out['title'] = vals('Title')
    out['artist'] = vals('Artist')
    out['album'] = vals('Album')
    out['genre'] = vals('Genre')
    out['comment'] = vals('Comment')
    covers = [t[k].value.split(b'\0', 1)[1] for k in (t.keys() if t else []) if k.lower().startswith('cover art')]
    out['pictures'] = [('image/jpeg' if c[:2] == b'\xff\xd8' else 'image/png', md5(c)) for c in covers]
    out['v1comment'] = ''
else:
    def vals(k): return [str(v) for v in t.get(k, [])] if t else []
    out['title'] = vals('\xa9nam')
    out['artist'] = vals('\xa9ART')
    out['album'] = vals('\xa9alb')
    out['genre'] = vals('\xa9gen')
    out['disc'] = ['%d/%d' % d if d[1] else '%d' % d[0] for d in (t.get('disk', []) if t else [])]
    out['lyrics'] = vals('\xa9lyr')
    out['comment'] = vals('\xa9cmt')
    out['pictures'] = [('image/jpeg' if c.imageformat == 13 else 'image/png', md5(bytes(c)))
                       for c in (t.get('covr', []) if t else [])]
    out['v1comment'] = ''
    out['sorts'] = sorted((name, ', '.join(vals(atom)) if atom != 'cpil' else str(int(t['cpil'])))
                          for name, atom in zip([n for n, _ in SORTS], MP4SORTS) if t and atom in t)
    out['grouping'] = vals('\xa9grp')
    free = [(k, [bytes(v).decode() for v in t[k]]) for k in (t.keys() if t else []) if k.startswith('----:')]
    out['freeform'] = sorted(f for f in free if not sound(f[0].rsplit(':', 1)[1]))
    out['soundnotes'] = sorted(f for f in free if sound(f[0].rsplit(':', 1)[1]))
for k in sorted(out):
    print(k + '=' + repr(out[k]))
)py";

// Runs the script on one file and splits each printed line into name and value. The tool's own
// result is not looked at: the probe script prints only after it has gathered every field, so an
// exception on the way leaves an empty map, which callers must check for. A field that was read
// but holds nothing still has a value, "[]" or "''"; a missing key means that the script prints no
// such field for that format.
std::map<std::string, std::string> Probe(const std::string& script, const std::string& path)
{
    std::string out;
    RunMediaTool({"/usr/bin/python3", script, path}, &out);
    std::map<std::string, std::string> fields;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Only the first equals sign divides, as a tag's text may hold more of them: title=['a=b']
        // gives the name title and the value ['a=b']. A line break inside a tag cannot split a
        // line, since repr writes it as an escape.
        const size_t eq = line.find('=');
        // A line without an equals sign is no field and is passed over.
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// Each suffix keeps its dot because it is appended as it stands to the output name. That name is
// all the command line says about the wanted format.
const std::vector<std::string> kEveryTarget = {".wav", ".aiff", ".mp3", ".ogg", ".flac", ".opus", ".m4a"};
const std::vector<std::string> kEveryTargetAndMusepack = {".wav",  ".aiff", ".mp3", ".ogg",
                                                          ".flac", ".opus", ".m4a", ".mpc"};

// One row of the table: a source, the formats to save it to and what to compare afterwards. A row
// makes one job per target, and the fields to check are the union of fields and the keys of
// instead.
struct Source
{
    // The bare name of a file that kMakeSources writes; its stem and suffix also go into the names
    // of the outputs.
    const char* file;
    std::vector<std::string> targets;
    std::vector<std::string> fields;                 // each as mutagen read it in the source
    // A field whose value is not the source's: one mutagen cannot read as
    // the bytes say, or one a save must leave out.
    std::map<std::string, std::string> instead = {};
};

// The right-hand values are the exact repr text, brackets and quotes included. A key in instead is
// checked even when fields does not name it: ids.mp3 holds a REPLAYGAIN_TRACK_GAIN text, yet its
// results must show soundnotes as "[]". The rows make 75 saves in all, so a new row with
// kEveryTarget adds seven runs of the program.
const Source kSources[] = {
    // Its own comments win over the ID3 tag in front of it.
    {"id3front.flac", kEveryTarget, {"title", "artist", "lyrics"}},
    // A described comment (iTunNORM) is nobody's plain comment, in ID3v2 or ID3v1.
    {"itunnorm.mp3", kEveryTarget, {"title", "comment", "v1comment", "lyrics"}},
    // ID3v1 padding is no text; UTF-8 bytes in a field are read as UTF-8
    // (mutagen takes every ID3v1 byte as Latin-1).
    {"padded.mp3", kEveryTarget, {"title", "artist", "album", "comment"}, {{"artist", "['J\xC3\xB3ga']"}}},
    // Disc number and count reach the formats that keep them apart from comments.
    {"disc.ogg", {".wav", ".aiff", ".mp3", ".m4a"}, {"title", "disc", "lyrics"}},
    {"disc.opus", {".wav", ".aiff", ".mp3", ".m4a"}, {"title", "disc", "lyrics"}},
    // Every value of a repeated key, both covers with their image types, lyrics.
    {"multi.m4a", kEveryTarget, {"title", "artist", "genre", "pictures", "lyrics"}},
    // What names the recording goes over to the same tag format whole; what
    // names the encoded sound does not.
    {"ids.mp3", {".mp3", ".wav", ".aiff"}, {"title", "txxx", "ufid", "urls", "ratings"}, {{"soundnotes", "[]"}}},
    {"freeform.m4a", {".m4a"}, {"title", "freeform"}, {{"soundnotes", "[]"}}},
    // The content group is MP4's grouping atom, as it is ID3's TIT1.
    {"grouping.m4a", {".m4a"}, {"title", "grouping"}},
    {"category.flac", {".m4a"}, {"title", "grouping"}},
    // Sort names and the compilation flag reach every format that has them.
    {"sorts.flac", {".wav", ".aiff", ".mp3", ".m4a"}, {"title", "sorts"}},
    {"sorts.m4a", kEveryTarget, {"title", "sorts"}},
    // WMA attributes and Musepack's APEv2 items, read through FFmpeg; a
    // Musepack file gets an APEv2 tag of its own.
    {"tagged.wma", kEveryTarget, {"title", "artist", "album", "genre", "comment", "pictures"}},
    {"tagged.mpc", kEveryTargetAndMusepack, {"title", "artist", "album", "genre", "comment", "pictures"}},
    // The ID3v2.2 disc number.
    {"tpa.mp3", kEveryTarget, {"title", "disc"}},
};

// Prepares the sources and scripts for each test anew, since gtest builds a new fixture object and
// calls SetUp for every test. A skip or a fatal failure in SetUp keeps the test body from running,
// so the bodies can rely on the sources being there.
class SavesKeepTagsGui : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty DISPLAY is as useless as an unset one, hence both checks; the null check has to
        // come first. Skipping here also spares the work of making the sources.
        if (!getenv("DISPLAY") || !getenv("DISPLAY")[0])
            GTEST_SKIP() << "no X display";
        // The path is the one where the system's own /usr/bin/python3 finds its packages, and that
        // interpreter is called by full path below. A mutagen installed only in a virtual
        // environment would not help it.
        KLANGOR_NEED_PACKAGE(access("/usr/lib/python3/dist-packages/mutagen/__init__.py", R_OK) == 0,
                             "python3-mutagen");
        // A program that is absent or not executable is a failure, not a reason to skip.
        ASSERT_EQ(access(KlangorBinary().c_str(), X_OK), 0) << KlangorBinary();
        make_ = scratch_.File("make.py");
        probe_ = scratch_.File("probe.py");
        // Each stream is a temporary that closes at the end of its statement, so the whole text is
        // on disk before Python opens the script.
        std::ofstream(make_) << kMakeSources;
        std::ofstream(probe_) << kProbe;
        // The empty name stands for the folder itself, which the script takes as its argument and
        // puts before every file name. The script runs its tools with check=True, so one tool that
        // fails ends it with an exception instead of leaving a source out unnoticed.
        ASSERT_TRUE(RunMediaTool({"/usr/bin/python3", make_, sources_.File("")})) << "making the sources";
    }

    // Runs the program once per job, a few at a time, each in a new user's
    // folders; the exit status of each, -1 when it had to be stopped.
    std::vector<int> RunAll(const std::vector<std::pair<std::string, std::string>>& jobs)
    {
        // Between two and four programs at once. hardware_concurrency may return 0 when the count
        // is unknown, which gives 2 here; 3 stays 3 and 16 becomes 4.
        const size_t parallel = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
        // Every job starts out as -1, so one whose program could not be started keeps that value
        // without further care.
        std::vector<int> status(jobs.size(), -1);
        // A program that has been started and not yet reaped. The job index is kept because
        // programs end in any order while the statuses must line up with jobs.
        struct Running
        {
            size_t job;
            pid_t pid;
            std::chrono::steady_clock::time_point since;
        };
        std::vector<Running> running;
        size_t next = 0;
        // Each turn first fills the free places, then looks once at every running program, then
        // sleeps. next counts the jobs already tried, so the loop ends when none is left to start
        // and none is still running.
        while (next < jobs.size() || !running.empty()) {
            while (next < jobs.size() && running.size() < parallel) {
                // The folder is numbered by job, user0, user1 and so on, so programs running side
                // by side do not share one user's settings.
                const std::string root = users_.File("user" + std::to_string(next));
                mkdir(root.c_str(), 0700);
                // Has to come before the spawn: the root is not among the arguments, so the child
                // can learn of it only through the environment it is given. Each child has its own
                // copy of that, and the next turn's folders do not disturb programs already
                // started.
                savetable::UseNewUserFolders(root);
                std::string binary = KlangorBinary();
                std::vector<std::string> args = {binary, jobs[next].first, "-saveas", jobs[next].second, "-exit"};
                // posix_spawn wants writable char pointers ended by a null. They point into the
                // strings of args, which must therefore neither change nor go away before the
                // call.
                std::vector<char*> argv;
                for (std::string& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                pid_t pid = -1;
                // The result is 0 on success and an error number otherwise. The counter moves on
                // in both cases, so a job that cannot be started is not tried again without end.
                if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) == 0)
                    running.push_back({next, pid, std::chrono::steady_clock::now()});
                ++next;
            }
            // The index advances only when nothing was erased, because erasing moves the next
            // entry into the same place. With entries A, B, C, erasing B at 1 puts C at 1, and C
            // is looked at next.
            for (size_t i = 0; i < running.size();) {
                int st = 0;
                // A guard against a program stuck on a question, not a measure of speed.
                const bool stuck = std::chrono::steady_clock::now() - running[i].since > std::chrono::seconds(150);
                // The process has not been waited for yet, so its pid cannot have passed to
                // another one, even if it ended a moment ago.
                if (stuck)
                    kill(running[i].pid, SIGKILL);
                // Without the deadline WNOHANG returns 0 for a program still at work, and its
                // entry stays for the next turn. After SIGKILL the wait may block, as the end is
                // certain, and the process is reaped in the same turn.
                if (waitpid(running[i].pid, &st, stuck ? 0 : WNOHANG) == running[i].pid) {
                    // A crash counts like a stop: WIFEXITED is false for a program ended by a
                    // signal, so the status is -1. A program past its time gets -1 too, even if it
                    // exited by itself just before the kill.
                    status[running[i].job] = !stuck && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                    running.erase(running.begin() + long(i));
                } else {
                    ++i;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // fixed wait: poll step of the wait for the exits
        }
        return status;
    }

    // Outputs lie apart from the sources, so a result cannot overwrite a file that other jobs
    // still read.
    MediaTestFolder sources_, scratch_, outs_, users_;
    std::string make_, probe_;
};

// Works in three steps: list all jobs, run them, then compare. Running them together lets RunAll
// overlap the programs, and the comparison needs no program at all.
TEST_F(SavesKeepTagsGui, EveryTaggedFormatKeepsWhatTheSourceHeldAndInventsNothing)
{
    std::vector<std::pair<std::string, std::string>> jobs;
    // Runs parallel to jobs: of[n] is the row that jobs[n] came from, so both lists must grow
    // together. The pointers stay valid because kSources is a constant array.
    std::vector<const Source*> of;
    for (const Source& s : kSources)
        for (const std::string& target : s.targets) {
            const std::string name = s.file;
            // The source's suffix becomes part of the output name, since some sources share a
            // stem: disc.ogg and disc.opus saved to .mp3 give disc-ogg.mp3 and disc-opus.mp3.
            // Without it two jobs would write the same file.
            jobs.push_back({sources_.File(name), outs_.File(name.substr(0, name.rfind('.')) + "-" +
                                                             name.substr(name.rfind('.') + 1) + target)});
            of.push_back(&s);
        }
    const std::vector<int> status = RunAll(jobs);
    std::map<std::string, std::map<std::string, std::string>> expected;
    for (size_t n = 0; n < jobs.size(); ++n) {
        const Source& s = *of[n];
        // Names the output in every failure message of this turn, as the same checks run for many
        // files.
        SCOPED_TRACE(jobs[n].second);
        // Not fatal, so the tags of a file are still compared when the program ended with a bad
        // status.
        EXPECT_EQ(status[n], 0);
        // A source is read once, at the first of its jobs, and the reading serves all its other
        // targets.
        if (!expected.count(s.file))
            expected[s.file] = Probe(probe_, jobs[n].first);
        const std::map<std::string, std::string> got = Probe(probe_, jobs[n].second);
        ASSERT_FALSE(got.empty()) << "mutagen read nothing of " << jobs[n].second;
        // Starting from instead makes its values win, as the loop adds only fields not yet there.
        // For padded.mp3 the artist comes from the table, and title, album and comment come from
        // the source.
        std::map<std::string, std::string> want = s.instead;
        for (const std::string& field : s.fields)
            if (!want.count(field))
                want[field] = expected[s.file][field];
        for (const auto& [field, value] : want) {
            // Looking up a field the probe did not print yields an empty string, while a field
            // without content would read "[]" or "''". Empty text thus means that there is nothing
            // to compare with, and two absent fields cannot pass as equal.
            ASSERT_FALSE(value.empty()) << "mutagen read no " << field << " from the source";
            EXPECT_EQ(got.count(field) ? got.at(field) : "<none>", value) << field;
        }
    }
}

// The same save from the window: the padded ID3v1 source opened in the real
// program and saved as Wave through the Save As panel.
TEST_F(SavesKeepTagsGui, SaveAsFromTheWindowKeepsTheTagsAsTheCommandLineDoes)
{
    onscreen::MainWindowSession session; // fresh settings
    std::string why;
    ASSERT_TRUE(session.Prepare(&why)) << why;
    session.snapPrefix = "saves_keep_tags_";
    const std::string source = session.folder.File("padded.mp3");
    // The program works on a copy in the session's own folder, and the result is looked for beside
    // that copy.
    ASSERT_TRUE(RunMediaTool({"cp", sources_.File("padded.mp3"), source}));
    const std::map<std::string, std::string> expected = Probe(probe_, source);
    // The probe prints its fields in sorted order, so a title that arrived means album and comment
    // arrived before it. That is what lets expected.at be used below without a check.
    ASSERT_EQ(expected.count("title"), 1u) << "mutagen read no title from the source";
    ASSERT_TRUE(session.StartOn(source, &why)) << why;
    const std::string target = session.folder.File("out.wav");
    ASSERT_TRUE(session.SaveAsWave("out.wav", {"Layer", "(*.mp3)"}, &why)) << why;
    std::map<std::string, std::string> got;
    // The file can exist before its tags are complete, so its presence alone does not end the
    // wait. A half-written file may give no fields or a title of "[]"; only a title with content
    // counts, and got then holds the reading that is compared below.
    const bool saved = session.AnswerUntil("Wave Encoder Options", {"Save"}, [&] {
        if (access(target.c_str(), R_OK) != 0)
            return false;
        got = Probe(probe_, target);
        return got.count("title") && got.at("title") != "[]";
    });
    // Taken before the assertion, so there is a picture of the window when the save failed as
    // well.
    session.Snap(session.snapPrefix + "saved");
    ASSERT_TRUE(saved) << "no tagged WAV was saved";
    session.program.reset();
    // The artist is left out here because mutagen reads ID3v1 bytes as Latin-1, so its reading of
    // the source shows two wrong characters in place of the accented letter.
    for (const char* field : {"title", "album", "comment"})
        EXPECT_EQ(got[field], expected.at(field)) << field;
    // The escape \xB3 ends before the g only because g is no hexadecimal digit; a following letter
    // from a to f would be taken into it.
    EXPECT_EQ(got["artist"], "['J\xC3\xB3ga']") << "the UTF-8 bytes of the ID3v1 artist";
}

} // namespace
