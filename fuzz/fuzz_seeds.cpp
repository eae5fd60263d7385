// Writes the seed corpus of one fuzz target into a folder, made with the
// project's own writers (and a few damaged copies), so the seeds always match
// what the program really stores.
//   fuzz_seeds <target> <folder>

#include "audio/analysis/key_analyzer.h"
#include "audio/analysis/result_append.h"
#include "audio/analysis/transcript.h"
#include "audio/io/midi/midi_song.h"
#include "audio/io/raw/raw_file.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/meta/tags/id3v2_tag.h"
#include "audio/meta/tags/marker_tags.h"
#include "audio/meta/tags/mp3_tags.h"
#include "audio/meta/tags/mp4_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/peak_file.h"
#include "audio/storage/spectrogram_cache.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "core/formats/json_document.h"
#include "core/formats/xml_document.h"
#include "core/settings/xml_settings.h"
#include "core/threads/single_instance.h"
#include "core/threads/task_context.h"
#include "image/codecs/image_encoder.h"
#include "image/processing/image_buffer.h"
#include "platform/prefs/preferences.h"
#include "tests/audio/io/mp4/mp4_box_builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds the starting inputs of one fuzz target per run. main stores the output folder here, then
// calls the one seed function its target argument selects; that function assembles files in memory
// or has a project writer make a scratch file, which is loaded and deleted. The results go out
// through Put, or through PutWithDamage when broken copies are wanted too. The folder must be set
// before a seed function runs, because both the seeds' and the scratch files' paths start with it.
// Formats without a writer are put together byte by byte with small local lambdas, so sizes and
// offsets there have to be kept consistent by hand.
std::string gDir;

using Bytes = std::vector<uint8_t>;

// Binary mode keeps line ends and NULs as they are, and a file already there under this name is
// replaced, so a second run refreshes the corpus.
void Put(const std::string& name, const Bytes& b)
{
    std::ofstream(gDir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A string literal lands in this overload, because a byte vector has no conversion from text. The
// copy goes by the string's length, so NULs inside survive, but only if the caller built the
// string with an explicit length; a plain literal ends at its first NUL.
void Put(const std::string& name, const std::string& s)
{
    Put(name, Bytes(s.begin(), s.end()));
}

// A path that can't be opened gives an empty vector, as the stream iterators then start at the
// end.
Bytes Load(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Saves a file and two damaged copies of it: cut in the middle, one byte flipped.
void PutWithDamage(const std::string& name, const Bytes& b)
{
    Put(name, b);
    // Files of two bytes or fewer get no damaged copies. Of a 30-byte file the cut copy keeps
    // bytes 0 to 14, and the flipped copy has the top bit of byte 20 inverted, which leaves the
    // length right and one value wrong.
    if (b.size() > 2) {
        Put(name + ".cut", Bytes(b.begin(), b.begin() + ptrdiff_t(b.size() / 2)));
        Bytes flipped = b;
        flipped[b.size() * 2 / 3] ^= 0x80;
        Put(name + ".flip", flipped);
    }
}

// A scratch folder for files the writers need a path for.
std::string Scratch(const char* name)
{
    // The file lies inside the corpus folder itself, so each user has to unlink it after loading
    // or it would stay behind among the seeds.
    return gDir + "/.scratch-" + name;
}

// The body is a plain function pointer, so the lambdas passed in can't capture anything; whatever
// they write has to be made inside them.
Bytes WriteSdf(uint32_t type, void (*body)(LSDFWriter&))
{
    std::string path = Scratch("sdf");
    {
        // The inner scope ends the writer and closes the handle before the path is loaded again,
        // so Load sees the finished file.
        LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        LSDFWriter w;
        if (w.Open(&file, type, kSDFFlagsDefault)) {
            body(w);
            w.Close();
        }
    }
    Bytes b = Load(path);
    unlink(path.c_str());
    return b;
}

void SdfSeeds()
{
    // One chunk of each value kind, under the ids 1 to 7. The 64-bit value is 2 to the 40th, which
    // would be lost if it were read through 32 bits.
    PutWithDamage("values.sdf", WriteSdf(kSDFTypeProject, [](LSDFWriter& w) {
                      w.WriteByte(1, 7);
                      w.WriteUInt32(2, 44100);
                      w.WriteUInt64(3, 1ull << 40);
                      w.WriteFloat(4, 0.5f);
                      w.WriteText(5, "a text");
                      uint8_t raw[40];
                      for (int i = 0; i < 40; i++)
                          raw[i] = uint8_t(i * 7);
                      w.WriteRaw(6, raw, sizeof raw);
                      w.WriteEightBytes(7, raw);
                  }));
    // Three containers deep: 103 lies in 102, which lies in 100. They are closed in the reverse
    // order, each with the id it was opened with. After them come a chunk under the deleted id and
    // a raw chunk of 5000 bytes, so a reader has to skip both a dead and a long chunk.
    PutWithDamage("nested.sdf", WriteSdf(kSDFTypeEffectChain, [](LSDFWriter& w) {
                      w.BeginContainer(100);
                      w.WriteUInt32(101, 1);
                      w.BeginContainer(102);
                      w.BeginContainer(103);
                      w.WriteText(104, "deep");
                      w.EndContainer(103);
                      w.EndContainer(102);
                      w.EndContainer(100);
                      w.WriteUInt32(kSDFDeletedId, 0);
                      std::vector<uint8_t> big(5000, 0x5a);
                      w.WriteRaw(105, big.data(), big.size());
                  }));
    // No body at all: the file holds just what the writer's Open and Close put there.
    Put("empty.sdf", WriteSdf(kSDFTypeAudioInfo, [](LSDFWriter&) {}));
}

void JsonSeeds()
{
    LStringLongTemplate<char> out;
    LJsonWriter w(&out);
    w.BeginObject();
    // The quotes, the line break and the two-byte UTF-8 letter take the writer through its
    // escapes.
    w.WriteString("title", "a \"quoted\" title\n\xc3\xa9");
    w.WriteInteger("count", -42);
    // Above the signed 32-bit limit of 2147483647 but within the unsigned one, so a signed reading
    // would turn it negative.
    w.WriteUnsigned("size", 4000000000u);
    w.WriteBool("done", true);
    w.BeginArray("data");
    for (int i = 0; i < 3; i++) {
        w.BeginObject();
        w.WriteString("title", "entry");
        w.WriteInteger("id", i);
        w.EndObject();
    }
    w.EndArray();
    w.BeginArray("names");
    w.WriteStringElement("x");
    w.WriteStringElement("y\\z");
    w.EndArray();
    w.EndObject();
    std::string text(out.Text(), out.Length());
    Put("written.json", text);
    // Half of the text ends with objects or arrays still open, which the damaged copies of
    // PutWithDamage would give too, but for JSON the flip is left out.
    Put("written.json.cut", text.substr(0, text.size() / 2));
    // Covers a negative number with fraction and exponent, a value near the top of the double
    // range, a negative zero, and a 30-digit integer that no 64-bit type holds.
    Put("numbers.json",
        R"({"a":[1,-2.5e3,1e308,-0,123456789012345678901234567890,0.000001],"b":null,"c":false})");
    Put("escapes.json", R"({"s":"\u00e9\ud83d\ude00\ud800\n\t\/\\","t":"\uZZZZ"})");
    // Colons and commas are missing and the closing brackets don't match the opening ones, so the
    // reader has to decide where each value ends.
    Put("lenient.json", R"({"a" 1 "b" [1 2 3} "c":{"d":[{"e":"f"]]})");
    // 600 arrays inside each other, all properly closed, so that only the depth is unusual and the
    // reader's nesting limit or recursion is what gets tested.
    Put("deep.json", std::string(600, '[') + std::string(600, ']'));
    // The top level is an array rather than an object, and its entries mix an object, a string and
    // a number.
    Put("top_array.json", R"([{"data":[{"title":"t","items":[{"x":"1"}]}]},"bare",3])");
}

// Builds one small tree and serialises it either with line breaks or flat, so both seeds hold the
// same content and differ in white space only.
std::string WriteXml(bool lines)
{
    LXmlElement root;
    root.preserveSpace = 1;
    LXmlElement* settings = LXmlElement::NewElement("Settings", 1);
    root.AppendChild(settings);
    LXmlElement* v = LXmlElement::NewElement("Value", 1);
    // Holds markup characters, both kinds of quote and a UTF-8 letter, so the attribute can be
    // read back only if the writer escapes it.
    v->attributes.Set("value", "a <b> & \"c\" 'd' \xc3\xa9");
    v->attributes.Set("kind", "text");
    settings->AppendChild(v);
    LXmlElement* t = LXmlElement::NewElement("Text", 1);
    // The blanks at both ends are part of the text, which lets a reader's trimming show.
    t->AppendChild(LXmlElement::NewText("  some text & more <here>  "));
    settings->AppendChild(t);
    settings->AppendChild(LXmlElement::NewElement("Empty", 1));
    std::string out;
    // Only the root's children are written. The root is a nameless holder and would otherwise
    // appear as an element of its own; the last argument is 0 for line breaks and -1 for none.
    for (LXmlElement* e = root.children; e; e = e->next)
        LXmlElement::Write(e, &out, lines ? 0 : -1);
    return out;
}

void XmlSeeds()
{
    Put("written.xml", WriteXml(true));
    Put("written_flat.xml", WriteXml(false));
    std::string w = WriteXml(true);
    Put("written.xml.cut", w.substr(0, w.size() / 2));
    // Everything that may come before and inside an element: declaration, comment, document type,
    // decimal and hex references, the named ones and an unknown one, then a CDATA section that
    // contains a tag-like text.
    Put("prolog.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n<!DOCTYPE x>\n"
        "<a b='1' c=\"&lt;&#65;&#x42;&amp;&quot;&apos;&unknown;\"><![CDATA[raw <x>]]><d/>text</a>");
    // Closing tags in the wrong order, an attribute value without quotes, a blank after an opening
    // bracket, and one attribute given twice on the same element.
    Put("mismatch.xml", "<a><b></a></b><c attr=noquote>< d><e f=\"1\" f=\"2\"/>");
    std::string deep;
    // 300 opening tags with no closing one, so the input ends at the deepest level.
    for (int i = 0; i < 300; i++)
        deep += "<n>";
    Put("deep.xml", deep);
    // An instruction without attributes once gained a '?' on each save; names
    // made of references and quotes once read back as other names.
    Put("instruction.xml", "<?php?><a c&lt;d=\"1\" 'x y'=\"2\"/>");
}

void XmlSettingsSeeds()
{
    std::string path = Scratch("settings.xml");
    // The three calls go to the same file: the second adds a value to the section made by the
    // first, and the third starts another section. The seed is therefore a file that has been
    // rewritten twice, not one written in a single pass.
    WriteXmlSetting(path.c_str(), "Fuzz", "Value", "first value");
    WriteXmlSetting(path.c_str(), "Fuzz", "Other", "x < y & \"z\"");
    WriteXmlSetting(path.c_str(), "Library", "Folder", "/home/user/Music/\xc3\xa9t\xc3\xa9");
    PutWithDamage("settings.xml", Load(path));
    unlink(path.c_str());
    // The settings writer uses a lock file beside the settings, so there are two files to remove.
    unlink((path + ".lck").c_str());
    // FF FE is the little-endian UTF-16 mark. The loop below widens each ASCII character by a zero
    // high byte, so '<' becomes 3C 00.
    Bytes utf16 = {0xFF, 0xFE};
    for (char c : std::string("<Fuzz><Value value=\"wide\"/></Fuzz>")) {
        utf16.push_back(uint8_t(c));
        utf16.push_back(0);
    }
    Put("utf16.xml", utf16);
    // The same kind of content behind the three-byte UTF-8 mark, which must be skipped before the
    // first tag is looked for.
    Put("bom.xml", "\xEF\xBB\xBF<a><b value=\"1\"/></a>");
    // Once written back with a new section after the declaration that swallows it.
    // Text after the mark that opens like a UTF-16 mark once written first in the file.
    Put("mark_like_text.xml", "\xEF\xBB\xBF\xFE\xFFx<Fuzz><Value value=\"1\"/></Fuzz>");
    Put("unended_declaration.xml", "<Fuzz><Value value=\"1\"/></Fuzz>\n<!x>\n<Library/>");
    // A reference in the declaration's version was written back raw.
    Put("declaration_reference.xml", "<?xml version=\"&;\"><a/>");
}

// The SVG reader has no writer of ours: the seeds are the shipped logo's
// constructs and the reference loops the reader must end.
void SvgSeeds()
{
    const std::string logo =
        "<?xml version=\"1.0\"?>\n<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\" "
        "viewBox=\"0 0 100 100\"><style type=\"text/css\">.w { fill: none; stroke: #fff; stroke-width: 4 } "
        ".b { fill: #ffb347 }</style><defs><rect id=\"bar\" class=\"b\" width=\"6\" rx=\"3\"/></defs>"
        "<rect x=\"4\" y=\"4\" width=\"92\" height=\"92\" rx=\"18\" fill=\"#1f3b63\" stroke=\"navy\"/>"
        "<circle cx=\"50\" cy=\"50\" r=\"34\" fill=\"rgb(45, 90, 148)\" opacity=\"0.5\"/>"
        "<path class=\"w\" d=\"M18 50 C 26 20 34 20 42 50 S 58 80 66 50 Q 74 28 82 50 T 90 50 A 5 5 30 1 0 20 20 z\"/>"
        "<g transform=\"translate(0 72) rotate(5, 50, 50) scale(1)\"><use xlink:href=\"#bar\" x=\"30\" y=\"-10\" "
        "height=\"10\"/></g><polygon points=\"1,1 5,1 3,4\" stroke-dasharray=\"1 2 3\"/>"
        "<polyline points=\"0 0 10 10\" style=\"stroke:red;stroke-width:10%\"/>"
        "<ellipse cx=\"5\" cy=\"5\" rx=\"2\" ry=\"1\"/><line x2=\"50%\" stroke=\"blue\"/></svg>";
    PutWithDamage("logo.svg", Bytes(logo.begin(), logo.end()));
    // The use element refers to the group it sits in, so following the reference blindly would
    // never end.
    Put("self_use.svg", "<svg><g id=\"a\"><rect width=\"1\" height=\"1\"/><use xlink:href=\"#a\"/></g></svg>");
    // The loop here takes two steps, a to b and back to a, which a check for an element naming
    // itself would miss.
    Put("use_pair.svg", "<svg><defs><g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g>"
                        "</defs><use xlink:href=\"#a\"/></svg>");
    // The clip path is clipped by itself and the gradient inherits from itself, so loops are also
    // reachable through attributes other than a use element's link. The text mixes plain runs with
    // a nested span.
    Put("clip_text.svg",
        "<svg width=\"40\" height=\"40\"><clipPath id=\"c\" clip-path=\"url(#c)\"><circle r=\"8\"/>"
        "<path d=\"M0 0 h5 v5 z\"/><polygon points=\"0,0 4,0 2,3\"/></clipPath><g clip-path=\"url(#c)\" "
        "transform=\"scale(2)\"><rect width=\"9\" height=\"9\" stroke-width=\"2\"/><text x=\"1\" y=\"9\" "
        "text-anchor=\"middle\">ab<tspan font-weight=\"bolder\">cd</tspan>ef</text></g>"
        "<radialGradient id=\"r\" xlink:href=\"#r\"><stop offset=\"0\"/></radialGradient>"
        "<ellipse rx=\"3\" ry=\"2\" fill=\"url(#r)\"/></svg>");
    // The second picture's data breaks off after six base64 characters, which is no whole group of
    // four.
    Put("pictures.svg",
        "<svg width=\"9\" height=\"9\"><image width=\"9\" height=\"9\" xlink:href=\"data:image/png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==\"/>"
        "<image width=\"9\" height=\"9\" xlink:href=\"data:image/gif;base64,R0lGOD\"/></svg>");
    // Position lists of differing lengths meet here: three x values, two y values and one dx for
    // the same text. Added to that are text used as a clip, text referred to by id, text along a
    // path, and a picture with an alignment rule.
    Put("text_paths.svg",
        "<svg width=\"60\" height=\"60\"><defs><path id=\"p\" d=\"M0 9 A9 9 0 0 1 30 9 L40 40\"/>"
        "<text id=\"t\" x=\"3\">ref</text><clipPath id=\"c\"><text x=\"1 2\" y=\"30\" rotate=\"5\" "
        "text-anchor=\"end\">Clip</text></clipPath></defs><text x=\"1 5 9\" y=\"9 9\" dx=\"1\" dy=\"2 -2\" "
        "rotate=\"10 20 30\" clip-path=\"url(#c)\">a<tspan x=\"20\" rotate=\"45\">b<tref "
        "xlink:href=\"#t\"/></tspan>c<textPath xlink:href=\"#p\" dx=\"2 3\" dy=\"1\">on \xc3\xa9<tspan>x</tspan>"
        "</textPath>d</text><image width=\"9\" height=\"4\" preserveAspectRatio=\"defer xMaxYMid slice\" "
        "xlink:href=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/"
        "iZk9HQAAAABJRU5ErkJggg==\"/></svg>");
    // A width of 1e30 with a negative height, a view box that is almost zero wide and has no
    // numeric height, and sizes of 1e38, close to the float limit of about 3.4e38, so that one
    // multiplication is enough to reach infinity.
    Put("huge.svg", "<svg width=\"1e30\" height=\"-5\" viewBox=\"0 0 1e-30 nan\"><rect width=\"1e38\" "
                    "height=\"1e38\" stroke-width=\"1e38\"/></svg>");
}

void PrefsSeeds()
{
    // The formatter gets an empty value and one with all the characters XML reserves plus a line
    // break, so its escaping has to survive the way back.
    Put("values.plist",
        platform::prefs::FormatPropertyList(
            {{"fuzz.key", "value"}, {"Empty", ""}, {"escaped", "<&>\"'\n\xc3\xa9"}, {"number", "12"}}));
    std::string one = platform::prefs::FormatPropertyList({{"k", "v"}});
    Put("one.plist.cut", one.substr(0, one.size() / 2));
    // Values other than strings stand between the string entries, one of them a dictionary, and
    // the last key has no value. A reader that pairs keys with values must not slip by one on any
    // of them.
    Put("types.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>3</integer>"
                       "<key>b</key><true/><key>c</key><array><string>x</string></array><key>d</key>"
                       "<string>y</string><key>e</key><dict><key>f</key><string>g</string></dict>"
                       "<key>lonely</key></dict></plist>");
    // Well-formed, but the top object is an array, so there are no keys to collect.
    Put("not_dict.plist", "<plist><array><string>x</string></array></plist>");
    // A NUL byte in a value, once written back as a reference the reader refused.
    Put("nul_value.plist", std::string("<plist><dict><key>k</key><string>a\0b</string></dict></plist>", 60));
}

// Property lists as preset files hold them: the XML form and the binary form
// assembled by hand (one-byte offsets and references), with shared objects.
void PropertyListSeeds()
{
    // Each value type of the XML form occurs once or more, among them base64 data, a negative
    // integer, one in hex, a leap-day date, and an empty dictionary and array inside a list.
    Put("preset.aupreset",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>data</key>\n\t<data>AAECAwQFBgc=</data>\n\t<key>manufacturer</key>\n\t<integer>1265265767</integer>\n"
        "\t<key>name</key>\n\t<string>Warm &amp; wide</string>\n\t<key>subtype</key>\n\t<integer>-1</integer>\n"
        "\t<key>type</key>\n\t<integer>0x61756678</integer>\n\t<key>when</key>\n\t<date>2024-02-29T12:30:15Z</date>\n"
        "\t<key>list</key>\n\t<array><real>0.25</real><true/><false/><dict/><array/></array>\n</dict>\n</plist>\n");
    // Objects: 0 dict {1: 2, 3: 4}, 1 "type", 2 int, 3 "list", 4 array [2, 5, 5], 5 UTF-16 "\u00e9".
    const std::vector<Bytes> objects = {
        {0xD2, 1, 3, 2, 4}, {0x54, 't', 'y', 'p', 'e'}, {0x12, 0x61, 0x75, 0x66, 0x78}, {0x54, 'l', 'i', 's', 't'},
        {0xA3, 2, 5, 5},    {0x61, 0x00, 0xE9},
    };
    // The eight magic bytes count as part of the file for the offsets, so the first object starts
    // at 8.
    Bytes bin = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    Bytes offsets;
    // Each offset is taken before the object is appended. With the objects above they come out as
    // 8, 13, 18, 23, 28 and 32, and the table itself begins at 35. All have to stay below 256,
    // because they are stored in one byte each.
    for (const Bytes& o : objects) {
        offsets.push_back(uint8_t(bin.size()));
        bin.insert(bin.end(), o.begin(), o.end());
    }
    const uint8_t table = uint8_t(bin.size());
    bin.insert(bin.end(), offsets.begin(), offsets.end());
    // The 32-byte trailer ends the file. Bytes 6 and 7 give the width of an offset and of a
    // reference, here 1; the count, the top object and the table's offset are big-endian 64-bit
    // numbers, so small values go to the last byte of each, at 15, 23 and 31. The top object stays
    // 0, the dictionary.
    Bytes trailer(32, 0);
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = uint8_t(objects.size());
    trailer[31] = table;
    bin.insert(bin.end(), trailer.begin(), trailer.end());
    PutWithDamage("preset.bplist", bin);
}

// Stock catalogues as the server sends them: folder lines, sounds of three
// to six fields, every line ending, names that would leave the cache.
void StockCatalogueSeeds()
{
    // Index lines in three spellings: with a carriage return, without one, and with a backslash
    // between folder and name.
    Put("root.csv", "Music/index.csv\r\nEffects/index.csv\nNature\\index.csv\n");
    // The four sounds end in \n\r, \r\n, \r and \n. The third has a rate that isn't a number and
    // empty fields before an extra one, and the last has no fields but its name.
    Put("sounds.csv", "Rain,0:30,1.5,Ann,Orvo\n\rWind,0:03,0.0005\r\nThunder,1:00,x,,,,extra\rKick\n");
    // Parent folders, an absolute path, an index with no folder, a name that is just two dots, a
    // slash and a control character inside a name.
    Put("unsafe.csv", "../../x/index.csv\n/etc/index.csv\nindex.csv\n..,1,1\na/b,1,1\nbad\x01name,1,1\n");
    // A 600-character sound name and a 300-character folder name, to meet whatever fixed length
    // the reader has.
    Put("long.csv", std::string(600, 'a') + ",0:01,1\n" + std::string(300, 'b') + "/index.csv\n");
}

void HttpSeeds()
{
    // The body is exactly the 11 bytes that the length announces.
    Put("length.http",
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}");
    // The chunks of 5 and 6 bytes join to "hello world". The second size carries an extension
    // after the semicolon, and a trailer line follows the closing zero chunk.
    Put("chunked.http", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n "
                        "world\r\n0\r\nX-T: 1\r\n\r\n");
    // With neither a length nor chunks the body runs to the end of the connection, line breaks
    // included.
    Put("unframed.http", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nline one\r\nline two\r\n");
    Put("error.http", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    // The length is the largest unsigned 64-bit number, so adding even 1 to it wraps to 0, while
    // just two bytes follow.
    Put("huge.http", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615\r\n\r\nab");
    Put("badchunk.http", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\nab");
    // Lines end in a bare \n and the status line has no reason phrase.
    Put("bare.http", "HTTP/1.0 200\nContent-Length: 3\n\nabc");
}

// Response heads as servers send them, and as hostile or broken ones do.
void HttpHeaderSeeds()
{
    Put("plain.head", "Content-Type: application/json\r\nContent-Length: 11\r\nLocation: /next\r\n\r\n{}");
    // Header names and the word chunked must match whatever their case, and chunked is the last
    // entry of a list here.
    Put("cases.head",
        "content-LENGTH: 4\r\nTRANSFER-encoding: gzip, Chunked\r\ncontent-encoding: x-gzip\r\n\r\n");
    // Blanks and tabs on both sides of the values, and a header whose value is empty.
    Put("spacing.head", "Content-Length:\t 7 \t\r\nLocation:   http://h/x  \r\nServer:\r\n\r\n");
    // Lines that begin with a blank or tab continue the header above them, so the length is spread
    // over two continuation lines, of which the second is no number.
    Put("folded.head", "Location: /first\r\n \t/second\r\nContent-Length:\r\n 4\r\n\tX\r\n\r\n");
    // The same length twice, then a different one, so both the harmless and the conflicting repeat
    // are met.
    Put("twice.head", "Content-Length: 5\r\ncontent-length: 5\r\nContent-Length: 6\r\n\r\n");
    // The first value is 2 to the 64th, one more than an unsigned 64-bit number can hold; the
    // second has just as many digits but is larger still.
    Put("huge.head", "Content-Length: 18446744073709551616\r\nContent-Length: 99999999999999999999\r\n\r\n");
    Put("words.head", "Content-Length: twelve\r\nContent-Length: -1\r\nContent-Length: 0x10\r\n\r\n");
    // A blank or tab stands between the name and its colon.
    Put("blank_name.head", "Content-Length : 5\r\nTransfer-Encoding\t: chunked\r\n\r\n");
    // The head never reaches its empty line; the next seed even stops in the middle of a name.
    Put("unended.head", "Content-Length: 5\r\nServer: x\r\n");
    Put("cut.head", "Content-Length: 5\r\nSer");
    Put("bare_lf.head", "Content-Length: 3\nTransfer-Encoding: chunked\n\nabc");
    Put("long_line.head", "X-Pad: " + std::string(3000, 'p') + "\r\n\r\n");
}

// Notice lists as the notice host serves them: query-string lines under
// every line ending, install and web-page buttons, vital keys, dates, an
// empty line that ends the list early, escapes that decode to NUL.
// LIST answers in the layouts servers print: Unix long listings and their
// variants, month words in several code pages, DOS lines.
void FtpListingSeeds()
{
    // The total line describes no file. Below it are a recent file with a time, a folder with a
    // year in the same place, and a link that has no group column and shows its target after an
    // arrow.
    Put("unix.txt", "total 12\r\n"
                    "-rw-r--r--   1 owner    group     1234567 Jan 01 12:00 song.mp3\r\n"
                    "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 Music\r\n"
                    "lrwxrwxrwx 1 owner 7 Jan 01 12:00 song.mp3 -> target.mp3\r\n");
    // Each line shifts or merges a column: a group name with a blank in it, a group that runs into
    // the size, a size with a unit, a bracketed rights field, a missing link count, and dates with
    // a comma, slashes or dots. A parser that counts columns from the left would take the wrong
    // one as the size.
    Put("variants.txt", "-rw-r--r-- 1 owner Domain Users 1234567 Jan 01 2020 song.mp3\n"
                        "-rw-r--r-- 1 owner staff1234567 Jan 01 2020 song.mp3\n"
                        "-rw-r--r-- 1 owner group 1.25M Jan 01 12:00 song.mp3\n"
                        "- [RWCEAFMS] owner 1234567 Jan 01 12:00 song.mp3\n"
                        "drwxr-xr-x folder 5 Jun 04 12:00 song.mp3\n"
                        "-rw-r--r-- 1 owner group 1234567 Jan 31, 2020 12:00 song.mp3\n"
                        "-rw-r--r-- 1 owner group 1234567 2020/01/31 12:00 song.mp3\n"
                        "-rw-r--r-- 1 owner group 1234567 31. Jan 12.00 song.mp3\n");
    // The month words are given as hex escapes, so their bytes don't depend on the encoding of the
    // source. None of them is valid UTF-8.
    Put("months.txt", "-rw-r--r-- 1 owner group 10 m\xE4r 01 12:00 a\n"
                      "-rw-r--r-- 1 owner group 10 \xFF\xED\xE2 01 12:00 a\n"
                      "-rw-r--r-- 1 owner group 10 1\x8C\x8E 01 12:00 a\n"
                      "-rw-r--r-- 1 owner group 10 12\xBF\xF9 01 12:00 a\n");
    // Dates with the month, the day or the year first, a size with thousands separators, and a
    // folder mark where the size would be.
    Put("dos.txt", "01-31-20  02:15PM  1234567 song.mp3\r\n"
                   "31.01.2020  14:15  1234567 song.mp3\r\n"
                   "2020-01-31  14:15  1,234,567 song.mp3\r\n"
                   "01-31-20  02:15PM  <DIR>  song.mp3\r\n");
}

void NoticeListSeeds()
{
    // The first notice sets bounds on versions and dates, and its button data is itself a query
    // string: comp%3Dcodec%26key%3DK1 decodes to comp=codec&key=K1, so it must be split only after
    // the outer one. The second names two vital keys but carries just one of them. The third
    // repeats its id, has an empty key and bad or cut escapes. The fourth has month 13 and hour
    // 25. The notice after the empty line must not be read.
    const std::string full = "id=n1&os=linux&osmin=510&appmin=2400&appmax=2500&svnmin=800000&"
                             "datemin=2024-01-01&datemax=2030-12-31&body=New+version%21&"
                             "btn1act=install&btn1label=Get&btn1data=comp%3Dcodec%26key%3DK1%26swift%3D1&"
                             "btn2act=later&btn2label=Later\r\n"
                             "id=n2&os=mac&vital=shape,colour&shape=round&body=Read+this&"
                             "btn1act=webpage&btn1data=https%3A%2F%2Fexample.test%2F\n"
                             "id=n3&id=n3b&&=x&os=other&osmax=-5x&body=%zz%00%4&btn1act=nothing\n\r"
                             "id=n4&vital=&datemin=2024-13-45+25%3A61\r"
                             "id=n5\r\n\r\nid=after&body=never+read\n";
    PutWithDamage("list.txt", Bytes(full.begin(), full.end()));
    // A single line with no line end, and with a body and a label of several hundred characters.
    Put("one_line.txt", "id=only&body=" + std::string(400, 'b') + "&btn1label=" + std::string(300, 'l'));
    // 300 numbered keys, of which the vital list names the very last, k299, plus zz, which isn't
    // there.
    Put("many_keys.txt", [] {
        std::string line = "id=k";
        for (int i = 0; i < 300; ++i)
            line += "&k" + std::to_string(i) + "=" + std::to_string(i);
        return line + "&vital=k299,zz\n";
    }());
    // The empty line that ends a list comes first, so the list has no notices although one
    // follows.
    Put("empty_first.txt", "\nid=hidden\n");
}

void CdTocSeeds()
{
    // Two audio tracks, a data track and the lead-out, as a drive answers.
    Bytes toc = {0x00, 0x22, 1, 3};
    const uint8_t controls[] = {0x10, 0x16, 0x14, 0x10};
    const uint32_t starts[] = {0, 15213, 30000, 45000};
    // Appends an eight-byte descriptor per entry, with the start as a big-endian sector: 15213 is
    // 0x3B6D and is stored as 00 00 3B 6D. The last entry is numbered 0xAA, the mark of the
    // lead-out, instead of 4. The length in the header counts what follows its own two bytes: 2 +
    // 4 * 8 = 34, or 0x22.
    for (int i = 0; i < 4; ++i) {
        const uint32_t s = starts[i];
        toc.insert(toc.end(), {0, controls[i], uint8_t(i == 3 ? 0xAA : i + 1), 0, uint8_t(s >> 24), uint8_t(s >> 16),
                               uint8_t(s >> 8), uint8_t(s)});
    }
    PutWithDamage("three.toc", toc);
    // Claims nine more bytes but has only the two track numbers, so no descriptor is there to
    // read.
    Put("short.toc", Bytes{0x00, 0x09, 1, 1});
    // The same table with a length of 0xFFFF, far more than the 36 bytes that exist.
    Bytes claims = toc;
    claims[0] = 0xFF;
    claims[1] = 0xFF;
    Put("claims_more.toc", claims);
}

void MusicBrainzSeeds()
{
    // Two artists whose names are to be joined by the phrase kept with the first, which gives "Ann
    // & Bo".
    const std::string credit = "\"artist-credit\":[{\"name\":\"Ann\",\"joinphrase\":\" & \"},{\"name\":\"Bo\"}]";
    const std::string tracks = "\"tracks\":[{\"title\":\"One\"},{\"title\":\"Two\"}]";
    // One answer names the disc by its id; the next gives only track offsets, one of them a
    // fraction, so a release has to be matched by other means.
    const std::string byId = "{\"releases\":[{\"title\":\"Album\",\"date\":\"1999\"," + credit +
                             ",\"media\":[{\"discs\":[{\"id\":\"49hhv7eb8ukf3aqinmu1gr8vkty-\"}]," + tracks + "}]}]}";
    const std::string byToc = "{\"releases\":[{\"title\":\"Album\"," + credit +
                              ",\"media\":[{\"discs\":[{\"offsets\":[150,1150.5]}]," + tracks + "}]}]}";
    PutWithDamage("discid.json", Bytes(byId.begin(), byId.end()));
    PutWithDamage("toc.json", Bytes(byToc.begin(), byToc.end()));
    // A title of 600 characters, and no disc list beside the tracks.
    Put("long_title.json", "{\"releases\":[{" + credit + ",\"title\":\"" + std::string(600, 'x') +
                               "\",\"media\":[{" + tracks + "}]}]}");
}

void AudInfoSeeds()
{
    std::string folder = Scratch("cache");
    mkdir(folder.c_str(), 0700);
    // The cache folder is a setting of the whole process and has to be in place before the path of
    // an id is asked for.
    SetCacheFolder(folder.c_str());
    const uint16_t id = 3;
    const std::string path = GetCacheFilePath(id, ".audinfo");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    WriteFreshAudInfo(fd, 44100, 2);
    // Closed before anything is appended, as the append calls below are given the id alone and
    // find the file by it. The same file grows from here on, and the seeds are snapshots of it at
    // three stages.
    close(fd);
    Put("fresh.audinfo", Load(path));

    // The source container comes first, with path, size and time in it, followed by values that
    // stand outside any container.
    AppendAnalysisResult(id, [](LAudInfoAppender& a) {
        a.BeginChunk(kAudInfoSource, kSDFContainer);
        a.WriteStringChunk(kAudInfoSourcePath, "/home/user/Music/song.wav");
        a.WriteUInt64Chunk(kAudInfoSourceSize, 123456);
        a.WriteUInt64Chunk(kAudInfoSourceTime, 1700000000);
        a.WriteUInt32Chunk(kAudInfoSourceZero, 0);
        a.EndContainer(kAudInfoSource);
        a.WriteUInt64Chunk(kAudInfoLastUse, 1700000001);
        a.WriteUInt32Chunk(kAudInfoTypeClass, 1);
        a.WriteUInt32Chunk(kAudInfoTrim, 5);
    });
    AppendAnalysisResult(id, [](LAudInfoAppender& a) {
        // The beat positions are written last, after the chunk with the higher id 4, so a reader
        // can't rely on ascending ids. The four positions are 22050 samples apart, which is half a
        // second at 44100 Hz and fits the 120 beats a minute given.
        a.BeginChunk(kAudInfoBeats, kSDFContainer);
        a.WriteFloatChunk(kAudInfoBeats + 1, 120.0f);
        a.WriteUInt32Chunk(kAudInfoBeats + 2, 2);
        a.WriteByteChunk(kAudInfoBeats + 4, 1);
        uint64_t positions[] = {0, 22050, 44100, 66150};
        a.WriteRawChunk(kAudInfoBeats + 3, positions, sizeof positions);
        a.EndContainer(kAudInfoBeats);
    });
    TranscriptWordList words;
    const char* texts[] = {"one", "two", "three"};
    // The words start at 0, 1000 and 2000 and last 900 each, which leaves a gap of 100 between
    // neighbours.
    for (int i = 0; i < 3; i++) {
        auto* w = new TranscriptWord;
        w->start = i * 1000;
        w->length = 900;
        w->text.Append(texts[i]);
        InsertTranscriptWord(&words, w);
    }
    AppendTranscriptBatch(id, words);
    WriteKeyChunk(id, "A minor", 440.0, 0.75);
    AppendAnalysisResult(id, [](LAudInfoAppender& a) {
        a.BeginChunk(kAudInfoGain, kSDFContainer);
        a.WriteDoubleChunk(kAudInfoGainPercent, 125.0);
        a.WriteFloatChunk(kAudInfoGainPeak, 0.8f);
        a.EndChunk();
    });
    // Taken after beats, transcript, key and gain have all been appended behind the fresh content.
    PutWithDamage("full.audinfo", Load(path));
    // An empty path chunk once reached strnlen as a null pointer.
    AppendAnalysisResult(id, [](LAudInfoAppender& a) {
        a.BeginChunk(kAudInfoSource, kSDFContainer);
        a.WriteRawChunk(kAudInfoSourcePath, "", 0);
        a.EndContainer(kAudInfoSource);
    });
    Put("empty_path.audinfo", Load(path));
    // The file goes first, because rmdir removes only an empty folder.
    unlink(path.c_str());
    SetCacheFolder("");
    rmdir(folder.c_str());
}

// Runs a synthetic sound through the real peak writer and returns the file's bytes.
Bytes PeakFile(uint8_t channels, int64_t frames)
{
    std::string path = Scratch("peaks.grf");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    LPeakBlock block;
    block.Init(channels);
    // The samples are interleaved, so 20000 stereo frames take 40000 floats. In the loop every
    // third value is scaled to 1.2 and the rest to 0.5, so the peaks also go beyond full scale.
    std::vector<float> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = float(std::sin(double(i) * 0.01) * (i % 3 ? 0.5 : 1.2));
    block.Fold(fd, samples.data(), frames);
    // Has to come before the descriptor is closed, since it still writes through it.
    block.Flush(fd);
    close(fd);
    Bytes b = Load(path);
    unlink(path.c_str());
    return b;
}

// The peak target's 12-byte list header: channels, columns, flags, gain,
// offset and length (u32 each).
Bytes PeakInput(uint8_t channels, uint8_t columns, uint8_t flags, uint8_t gain, uint32_t offset,
                uint32_t length, const Bytes& file)
{
    // The channel count is stored less one, so stereo is 1. Offset and length follow with the low
    // byte first: an offset of -2000, cast to unsigned, is 0xFFFFF830 and becomes 30 F8 FF FF.
    Bytes b = {uint8_t(channels - 1), columns, flags, gain};
    for (uint32_t v : {offset, length})
        for (int k = 0; k < 4; k++)
            b.push_back(uint8_t(v >> (8 * k)));
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

void PeakSeeds()
{
    // The four inputs ask for all of the sound, for a part within it, for a range with a negative
    // offset, and for a length of 100000 from a file of only 1000 frames.
    Put("stereo.grf", PeakInput(2, 16, 0, 64, 0, 20000, PeakFile(2, 20000)));
    Put("mono_merged.grf", PeakInput(1, 40, 3, 200, 300, 9000, PeakFile(1, 10000)));
    Put("six_offset.grf", PeakInput(6, 7, 1, 32, uint32_t(-2000), 8000, PeakFile(6, 6000)));
    Put("short.grf", PeakInput(2, 5, 2, 64, 0, 100000, PeakFile(2, 1000)));
}

void SpectrogramSeeds()
{
    // The grid of spectrogram_cache_fuzz: 512 frames, 2 channels at 8000 Hz,
    // transform order 4, window 16, hop 4.
    LSpectrogramSettings settings;
    settings.order = 4;
    settings.window = 16;
    settings.hop = 4;
    SpectrumColumnGrid grid;
    grid.MakeForFrames(512, settings, 8000, 2);
    std::string path = Scratch("spectrum.fft");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    WriteSpectrumFileHeader(fd, &grid);
    // Closed before loading, so the header is read back as a finished file. The path is used once
    // more further down.
    close(fd);
    Bytes header = Load(path);
    unlink(path.c_str());
    Put("header_only.fft", header);
    Bytes full = header;
    // A column is one flag byte and a float per channel and window position: with 2 channels and a
    // window of 16 that is 1 + 32 * 4 = 129 bytes. The flag is 0 for columns 0, 5, 10 and so on,
    // and 1 for the others, so marked and unmarked columns alternate in the file. All columns of
    // the grid are present, which makes this the complete counterpart of the header-only seed.
    for (int64_t c = 0; c < grid.columns; c++) {
        full.push_back(c % 5 ? 1 : 0);
        for (int64_t i = 0; i < grid.channels * grid.window; i++) {
            float v = float(c) / float(i + 1);
            uint8_t bytes[4];
            memcpy(bytes, &v, 4);
            full.insert(full.end(), bytes, bytes + 4);
        }
    }
    PutWithDamage("columns.fft", full);
    // The same sound length and settings at another rate, so the header is well-formed but belongs
    // to a different grid than the one the target expects.
    SpectrumColumnGrid other;
    other.MakeForFrames(512, settings, 44100, 2);
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    WriteSpectrumFileHeader(fd, &other);
    close(fd);
    Put("other_rate.fft", Load(path));
    unlink(path.c_str());
}

// Strings the parts together in the order given, with nothing between them; the callers use it for
// records whose sizes are already in place.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Appends the low n bytes of the value, lowest first: 1000 in four bytes is E8 03 00 00. Higher
// bytes are dropped without notice, and n may be at most 8, as a shift by 64 bits is undefined.
void Le(Bytes* b, uint64_t v, int n)
{
    for (int k = 0; k < n; k++)
        b->push_back(uint8_t(v >> (8 * k)));
}

void CutListSeeds()
{
    // Rate, channels, flag, count, then per segment id, length, gain bits, offset.
    auto make = [](uint32_t rate, uint8_t channels, std::vector<std::array<uint64_t, 4>> segments) {
        Bytes b;
        Le(&b, rate, 4);
        b.push_back(channels);
        b.push_back(0);
        Le(&b, segments.size(), 4);
        // The header takes 10 bytes and each segment 2 + 8 + 4 + 8 = 22, so the list of two below
        // is 54 bytes long. The fields are packed with no padding.
        for (const auto& s : segments) {
            Le(&b, s[0], 2);
            Le(&b, s[1], 8);
            Le(&b, s[2], 4);
            Le(&b, s[3], 8);
        }
        return b;
    };
    // Gains are given as the bits of a float: 0x3F800000 is 1.0 and 0x3F000000 is 0.5.
    PutWithDamage("two.bin", make(44100, 2, {{1, 44100, 0x3F800000, 0}, {2, 1000, 0x3F000000, 500}}));
    // The first segment has the highest 16-bit id, and the second an offset of -100, which wraps
    // to a huge unsigned number on its way into the file.
    Put("silence.bin", make(48000, 1, {{0xFFFF, 5000, 0x3F800000, 0}, {3, 10, 0x3F800000, uint64_t(-100)}}));
    // The same segment twenty times at a gain of 2.0, with six channels.
    Put("many.bin", make(8000, 6, std::vector<std::array<uint64_t, 4>>(20, {4, 256, 0x40000000, 10})));
    // Lengths and offsets no list can hold.
    Put("impossible.bin", make(44100, 2,
                               {{1, 100, 0x3F800000, 0},
                                {1, uint64_t(-5), 0x3F800000, 0},
                                {1, 1ull << 62, 0x3F800000, 1ull << 62}}));
}

// Creative Voice files from the layout: 8-bit, every ADPCM variant, a
// repeat, silence, an extended and a new-style block.
void VocSeeds()
{
    auto file = [](std::initializer_list<Bytes> blocks) {
        // The length 26 is needed because the text contains a zero byte that would end it early.
        // The last six bytes are the header size 0x001A, version 0x010A and a check word derived
        // from the version: its complement plus 0x1234 is 0x1129, stored as 29 11.
        std::string head("Creative Voice File\x1A\x1A\x00\x0A\x01\x29\x11", 26);
        Bytes b(head.begin(), head.end());
        for (const Bytes& block : blocks)
            b.insert(b.end(), block.begin(), block.end());
        // A single zero is the end block, which has no length field.
        b.push_back(0);
        return b;
    };
    // The type byte is followed by a three-byte length that covers the body alone. A sound body
    // below has 2 + 64 = 66 bytes, so its length is 42 00 00.
    auto block = [](uint8_t type, Bytes body) {
        Bytes b{type};
        Le(&b, body.size(), 3);
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    Bytes data;
    for (int i = 0; i < 64; ++i)
        data.push_back(uint8_t(i * 37));
    // The first byte is the time constant: 256 - 0x9C is 100, and 1000000 / 100 gives a rate of
    // 10000 Hz. The second selects the codec.
    auto sound = [&](uint8_t codec) {
        Bytes body{0x9C, codec};
        body.insert(body.end(), data.begin(), data.end());
        return body;
    };
    PutWithDamage("u8.voc", file({block(1, sound(0))}));
    // Each codec's block is followed by one of type 2, which carries data only and continues the
    // sound with the rate and codec of the block before, so the decoder's state has to pass from
    // one block to the next.
    for (uint8_t codec : {1, 2, 3, 4, 6, 7})
        PutWithDamage("codec" + std::to_string(codec) + ".voc",
                      file({block(1, sound(codec)), block(2, data)}));
    // The repeat start and repeat end enclose the sound block; the silence that follows has a
    // length and a time constant but no samples.
    PutWithDamage("repeat.voc",
                  file({block(6, {2, 0}), block(1, sound(0)), block(7, {}), block(3, {0x10, 0, 0x9C})}));
    // The type 8 block has to stand directly before the sound, as it replaces the rate and mode
    // given there.
    PutWithDamage("extended.voc", file({block(8, {0x34, 0xD2, 1, 1}), block(1, sound(1))}));
    // The twelve fixed bytes of the new-style block: the rate 0x1F40, or 8000, in full, then 16
    // bits, 2 channels, the codec as a word, and four reserved bytes.
    Bytes nine{0x40, 0x1F, 0, 0, 16, 2, 0, 0x20, 0, 0, 0, 0};
    nine.insert(nine.end(), data.begin(), data.end());
    PutWithDamage("adpcm16.voc", file({block(9, nine)}));
    // Files that once broke the reader: a type-8 block with stereo byte 255
    // (0 channels), and a repeated block claiming 16 MB of which 10 bytes exist.
    Bytes ten{0x9C, 0};
    ten.insert(ten.end(), 10, 0x80);
    Put("zero-channels.voc", file({block(8, {0x34, 0xD2, 0x00, 0xFF}), block(1, ten)}));
    Bytes claims = file({block(6, {0xFF, 0xFF})});
    claims.pop_back(); // no end block: the claimed block runs to the file's end
    // The length bytes FF FF FF claim 16,777,215 bytes, while just the twelve of the small body
    // follow.
    claims.insert(claims.end(), {0x01, 0xFF, 0xFF, 0xFF});
    claims.insert(claims.end(), ten.begin(), ten.end());
    Put("claims-16mb.voc", claims);
}

// Headerless files as our writers make them, each behind the byte that
// chooses its codec and channels: a VOX tone, and PCM and G.711 in mono and
// stereo.
void VoxSeeds()
{
    // 800 values serve both layouts: 800 frames in mono or 400 in stereo, as the write below
    // divides by the channel count.
    std::vector<float> tone(2 * 400);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.8 * std::sin(double(i) * 0.07));
    auto written = [&](uint8_t codec, uint8_t channels) {
        std::string path = Scratch("raw");
        {
            LSoundSink sink;
            // Codec 0 goes to the VOX writer, which is given no channel count; the other codes go
            // to the raw writer.
            if (codec == 0)
                CreateVoxAdpcmSink(&sink, path.c_str(), 8000);
            else
                CreateRawAudioSink(&sink, path.c_str(), 8000, channels, codec);
            sink->Write(tone.data(), LSoundTime(tone.size() / channels));
            // The sink has to be finished and released at the end of this scope before the file is
            // loaded.
            sink->Finish();
        }
        // The codec takes the low four bits and the channels less one the bits above, as the shift
        // binds tighter than the or: codec 3 in stereo is 0x13. The highest codec used is 8, so
        // the two never overlap.
        Bytes b{uint8_t(codec | (channels - 1) << 4)};
        Bytes data = Load(path);
        unlink(path.c_str());
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    PutWithDamage("tone.vox", written(0, 1));
    for (uint8_t codec = 1; codec <= 8; ++codec)
        for (uint8_t channels : {1, 2})
            PutWithDamage("codec" + std::to_string(codec) + "x" + std::to_string(channels) + ".raw",
                          written(codec, channels));
    // Odd sizes: a partial frame and a lone VOX byte.
    Put("partial.raw", Bytes{0x13, 1, 2, 3, 4, 5});
    // Codec 0 with a single byte of sound behind it.
    Put("byte.vox", Bytes{0x00, 0x7F});
}

// MOH files: parts of both variants with groups of several widths.
void MohSeeds()
{
    // Byte 4 of the 22-byte header is 3, and three extra bytes stand between the header and the
    // first part.
    Bytes b(22, 0);
    b[4] = 3;
    b.insert(b.end(), {1, 2, 3});
    // One pass for each sign of the count. As an unsigned word -20 is stored as EC FF FF FF, at
    // bytes 4 to 7 of the part's 12-byte header.
    for (int32_t count : {20, -20}) {
        Bytes part(12, 0);
        Bytes header;
        Le(&header, uint32_t(count), 4);
        std::copy(header.begin(), header.end(), part.begin() + 4);
        b.insert(b.end(), part.begin(), part.end());
        // The check byte is the low byte of 125 plus the group's twelve data bytes. These add up
        // to 1582 here, so the sum is 1707 and the byte written is 0xAB. Both parts hold the same
        // data and so the same check byte; a group that didn't match would be refused before its
        // contents matter.
        uint32_t sum = 125;
        for (int i = 0; i < 12; ++i) {
            const uint8_t v = uint8_t(0x4F + i * 29);
            sum += v;
            b.push_back(v);
        }
        b.push_back(uint8_t(sum));
    }
    PutWithDamage("two_parts.moh", b);
}

// DSS files: header blocks and swapped data blocks of both modes.
void DssSeeds()
{
    // The header fills two blocks of 512 bytes, which is also the number in byte 0.
    Bytes b(1024, 0);
    b[0] = 2;
    b[1] = 'd';
    b[2] = 's';
    b[3] = '2';
    // One data block for each of the two modes, so a reader has to switch between them within one
    // file.
    for (int mode : {0, 6}) {
        Bytes block(512, 0);
        block[2] = 13;
        block[4] = uint8_t(mode);
        for (size_t i = 6; i < block.size(); ++i)
            block[i] = uint8_t(i * 13);
        // Swaps each pair of bytes after all fields are set. The mode, put at byte 4, therefore
        // ends up at byte 5 in the file, and a reader has to swap again before it can use the
        // offsets above.
        for (size_t i = 0; i + 1 < block.size(); i += 2)
            std::swap(block[i], block[i + 1]);
        b.insert(b.end(), block.begin(), block.end());
    }
    PutWithDamage("modes.ds2", b);
}

void SingleInstanceSeeds()
{
    // A record as a second instance sends it, behind the target's mode byte.
    SingleInstanceMessage m;
    // Clears the unused argument slots and any padding too, so the seed has the same bytes on
    // every run.
    memset(&m, 0, sizeof m);
    const char* args[] = {"/usr/bin/klangor", "--open", "/home/user/a file.wav", "b.wav"};
    m.count = 4;
    for (int i = 0; i < 4; i++)
        snprintf(m.args[i], sizeof m.args[i], "%s", args[i]);
    Bytes whole = {0};
    // Only the first 600 bytes of the record are stored, behind the mode byte 0.
    whole.insert(whole.end(), reinterpret_cast<uint8_t*>(&m), reinterpret_cast<uint8_t*>(&m) + 600);
    Put("padded.rec", whole); // the rest is zeros
    // With mode byte 1 the record is stored in full, at its exact size. The short seed keeps the
    // first 1000 bytes of this, which are the mode byte and 999 bytes of the record.
    Bytes exact = {1};
    exact.insert(exact.end(), reinterpret_cast<uint8_t*>(&m), reinterpret_cast<uint8_t*>(&m) + sizeof m);
    Put("exact.rec", exact);
    Put("short.rec", Bytes(exact.begin(), exact.begin() + 1000));
    // A count far above the four arguments present, and a second argument filled to its last byte
    // with no terminator, so neither number nor text can be taken at its word.
    m.count = 100000;
    memset(m.args[1], 'x', sizeof m.args[1]);
    Bytes bad = {0};
    bad.insert(bad.end(), reinterpret_cast<uint8_t*>(&m), reinterpret_cast<uint8_t*>(&m) + 600);
    Put("bad_count.rec", bad);
}

// SWF files and record lists from the record layout: a stream head, MP3
// and PCM blocks, frames, a sprite, sounds, places and removes, and a
// record whose long length lies.
void SwfTagSeeds()
{
    // The low six bits of the first word hold the length and the rest the code: code 45 with a
    // 6-byte body gives 45 * 64 + 6 = 0x0B46. The value 63 there means that a 32-bit length
    // follows, so bodies of 63 bytes and more must use the long form; shorter ones may, when asked
    // to.
    auto record = [](uint16_t code, const Bytes& body, bool longForm = false) {
        Bytes b;
        if (longForm || body.size() >= 63) {
            Le(&b, uint32_t(code) << 6 | 63, 2);
            Le(&b, body.size(), 4);
        } else {
            Le(&b, uint32_t(code) << 6 | body.size(), 2);
        }
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    const Bytes end = record(0, {});
    const Bytes show = record(1, {});
    // A sprite contains a record list of its own with its own end record, which must end the
    // sprite and not the list around it.
    const Bytes sprite = record(39, Join({{1, 0, 2, 0}, show, record(26, {0x02, 1, 0, 5, 0}), show, end}));
    // Places and removes name the same object, stream blocks follow their head, and one record
    // uses the long form with a length of zero.
    const Bytes list = Join(
        {record(45, {0x0F, 0x2F, 0x40, 0x02, 0xF0, 0xFF}),
         record(19, {0x20, 0x03, 0x10, 0x00, 0xFF, 0xFB, 0x90, 0x00}), show, record(4, {7, 0, 9, 0}),
         record(70, {0x06, 0, 2, 0, 3, 0}), record(5, {7, 0, 9, 0}), record(28, {2, 0}), sprite,
         record(14, {5, 0, 0x2A, 0xE8, 3, 0, 0, 0xFE, 0xFF, 1, 2}),
         record(15, {9, 0, 0x3F, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 10, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}),
         record(18, {0x08, 0x00, 0x10, 0x00}), record(19, {1, 2, 3, 4}), record(12, {}, true), show, end});
    PutWithDamage("list.bin", list);
    // The four zero bytes after the version are the file length, left at 0 rather than filled in.
    Bytes file = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x60, 0, 0x28, 0, 0, 0x1E, 0, 0x80, 0x0C, 3, 0};
    file.insert(file.end(), list.begin(), list.end());
    // The list already closes with an end record, so this frame and the second end lie behind the
    // point where a reader stops.
    file.insert(file.end(), show.begin(), show.end());
    file.insert(file.end(), end.begin(), end.end());
    PutWithDamage("file.swf", file);
    Bytes lying; // a DefineSound that claims 2 GB
    // The header word announces the long form and the length 0x7FFFFFFF; nine bytes and an end
    // record are all that comes after it.
    Le(&lying, 14 << 6 | 63, 2);
    Le(&lying, 0x7FFFFFFF, 4);
    Put("lying.bin", Join({lying, {1, 0, 0x20, 0, 0, 0, 0, 0xFE, 0xFF}, end}));
}

// Standard MIDI Files: one from the render source's writer, and by hand what
// it never writes: format 0, running status, a system-exclusive message, and a
// track whose length lies.
void MidiSeeds()
{
    MidiSongModel model;
    model.ticksPerQuarter = 480;
    model.name = "seed";
    model.notice = "(c)";
    // Tempos are microseconds per quarter: 500000 is 120 beats a minute, and from tick 960, two
    // quarters in, 400000 is 150.
    model.tempos = {{0, 500000}, {960, 400000}};
    model.signatures = {{0, 3, 2, 24, 8}};
    MidiSongTrack lead;
    lead.name = "lead";
    // The events run in tick order. The first note lasts from 0 to 480, which is one quarter, and
    // a pitch bend at its centre position shares the tick of its release.
    lead.events = {{0, 0, 0xC0, 5, 0},    {0, 0, 0x90, 60, 100},  {480, 0, 0x80, 60, 0},
                   {480, 0, 0xE0, 0, 64}, {960, 0, 0x90, 67, 90}, {1440, 0, 0x80, 67, 0}};
    model.tracks.push_back(lead);
    PutWithDamage("written.mid", WriteStandardMidiFile(model));

    // MIDI numbers have the high byte first, the reverse of what Le writes, hence a helper of its
    // own.
    auto be = [](Bytes* b, uint64_t v, int n) {
        for (int i = n - 1; i >= 0; i--)
            b->push_back(uint8_t(v >> (8 * i)));
    };
    auto header = [&](uint16_t format, uint16_t tracks, uint16_t division) {
        Bytes b = {'M', 'T', 'h', 'd'};
        be(&b, 6, 4);
        be(&b, format, 2);
        be(&b, tracks, 2);
        be(&b, division, 2);
        return b;
    };
    // A claimed length of 0 stands for the true one, so a track can't be made to claim that it is
    // empty.
    auto track = [&](const Bytes& events, uint32_t claimed = 0) {
        Bytes b = {'M', 'T', 'r', 'k'};
        be(&b, claimed ? claimed : events.size(), 4);
        b.insert(b.end(), events.begin(), events.end());
        return b;
    };
    const Bytes end = {0x00, 0xFF, 0x2F, 0x00};
    const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};       // 500,000 us a quarter
    // Delta times take seven bits a byte with the top bit set on all but the last: 83 60 is 3 *
    // 128 + 96 = 480. Where an event begins with a data byte, the status of the event before it
    // still holds.
    const Bytes notes = Join({{0x00, 0xC0, 0x05},                         // program change
                              {0x00, 0x90, 0x3C, 0x64, 0x00, 0x40, 0x64}, // two notes, running status
                              {0x83, 0x60, 0x80, 0x3C, 0x00},             // delta 480 in two bytes
                              {0x00, 0x40, 0x00},                         // running status again
                              {0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7},       // system exclusive
                              {0x00, 0xFF, 0x03, 0x04, 'l', 'e', 'a', 'd'},
                              end});
    PutWithDamage("format0.mid", Join({header(0, 1, 480), track(Join({tempo, notes}))}));
    // On channel 2, a note held for 128 ticks, since the delta 81 00 is 1 * 128 + 0.
    const Bytes second = Join({{0x00, 0x91, 0x43, 0x50, 0x81, 0x00, 0x81, 0x43, 0x00}, end});
    // The first track holds tempos only: the change comes after 0x60 = 96 ticks, one quarter at
    // this division, and sets 0x0F4240, a full second per quarter. The notes are in the other two
    // tracks, so a reader has to apply the tempo across tracks.
    PutWithDamage("format1.mid", Join({header(1, 3, 96),
                                       track(Join({tempo, {0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, end})),
                                       track(notes), track(second)}));
    // The track claims almost 2 GB, while the events end after a few dozen bytes.
    Put("lying_length.mid", Join({header(0, 1, 480), track(notes, 0x7FFFFFF0)}));
}

// Keyboard macros ("keys.dat") have no writer here: a version byte, then per
// macro an 8-byte key (code, two modifier flags, two spare bytes) and a count
// of 4-byte command ids.
void KeysSeeds()
{
    // A macro with two commands takes 4 + 4 + 1 + 2 * 4 = 17 bytes. The count is a single byte, so
    // at most 255 commands can be expressed.
    auto macro = [](Bytes* b, uint32_t key, bool shift, bool control, std::initializer_list<uint32_t> ids) {
        Le(b, key, 4);
        b->insert(b->end(), {uint8_t(shift), uint8_t(control), 0, 0});
        b->push_back(uint8_t(ids.size()));
        for (uint32_t id : ids)
            Le(b, id, 4);
    };
    Bytes file = {0};
    macro(&file, 'A', false, true, {32772, 40001});
    macro(&file, 0xFFBE, true, false, {});
    macro(&file, 'Z', true, true, {1, 2, 3, 0xFFFFFFFF});
    PutWithDamage("keys.dat", file);
    Bytes counted = {0};
    macro(&counted, 'Q', false, false, {});
    // With no commands the count is the last byte written, which is why it can be changed through
    // back().
    counted.back() = 255; // more commands than follow
    Put("long_count.dat", counted);
    // Version 1 followed by one whole key and a count of zero.
    Put("version1.dat", Bytes{1, 'A', 0, 0, 0, 0, 0, 0, 0, 0});
}

// Movies from the box builder of the reader's tests: raw tracks of several
// formats with the movie before and after the data, an edit list, a size
// table, 64-bit offsets and a fragment marker.
void Mp4Seeds()
{
    using namespace mp4test;
    // Puts the parts together with the sample data either behind or before the movie box, and the
    // chunk offsets have to be right in both cases.
    auto movie = [](TrackSpec t, const std::string& data, bool moovFirst, const std::string& extra = "") {
        const std::string ftyp = Box("ftyp", std::string("qt  ") + std::string(4, '\0') + "qt  ");
        // The movie box contains the data's position, yet that position depends on the box's own
        // size when it comes first. It is therefore built once with 0 to be measured and again
        // with the real offset, which works because the size doesn't change with the value. The 8
        // added is the header of the data box; with the 20-byte type box in front, data that comes
        // first starts at 28.
        auto moov = [&](uint64_t at) { return Box("moov", MovieHeader(1000, 100) + SoundTrack(t, at) + extra); };
        std::string file = moovFirst ? ftyp + moov(ftyp.size() + moov(0).size() + 8) + Box("mdat", data)
                                     : ftyp + Box("mdat", data) + moov(ftyp.size() + 8);
        return Bytes(file.begin(), file.end());
    };
    // 400 bytes are enough for 200 mono samples of 16 bits, 100 stereo frames of 16 bits, or 100
    // floats.
    std::string ramp;
    for (int i = 0; i < 400; i++)
        ramp += char(i * 37);
    TrackSpec s16;
    s16.samples = 200;
    // 200 samples don't divide evenly by 64: three full chunks leave 8 samples for the last.
    s16.samplesPerChunk = 64;
    PutWithDamage("sowt.mov", movie(s16, ramp, true));
    TrackSpec twos = s16;
    twos.format = "twos";
    twos.channels = 2;
    twos.samples = 100;
    std::string elst;
    // One edit: a duration of 50 that starts at media time 10, at the rate 0x00010000, which is
    // 1.0 in 16.16 fixed point. Playback thus skips the start of the track.
    Be32(elst, 1);
    Be32(elst, 50);
    Be32(elst, 10);
    Be32(elst, 0x00010000);
    twos.edts = Box("edts", FullBox("elst", 0, elst));
    PutWithDamage("twos_after.mov", movie(twos, ramp, false));
    TrackSpec f32 = s16;
    f32.format = "lpcm";
    f32.entryVersion = 2;
    f32.bits = 32;
    f32.v2Flags = 3;
    f32.samples = 100;
    f32.constantSize = 4;
    PutWithDamage("lpcm_v2.mov", movie(f32, ramp, true));
    TrackSpec alaw = s16;
    alaw.format = "alaw";
    alaw.bits = 8;
    alaw.constantSize = 1;
    alaw.samples = 300;
    PutWithDamage("alaw_frag.mov", movie(alaw, ramp, true, Box("mvex", std::string(8, '\0'))));
    TrackSpec sized = s16;
    sized.format = "in24";
    sized.entryVersion = 1;
    sized.samples = 4;
    sized.samplesPerChunk = 4;
    // A constant size of 0 says that a table follows, with four entries here. The sizes 3, 6, 9
    // and 3 differ, so the reader can't get a sample's position by multiplying.
    std::string sizes;
    Be32(sizes, 0);
    Be32(sizes, 4);
    for (uint32_t v : {3u, 6u, 9u, 3u})
        Be32(sizes, v);
    sized.sizeTable = FullBox("stsz", 0, sizes);
    std::string offsets;
    // A 64-bit chunk offset set by hand; it replaces the table that would be built from the data's
    // position.
    Be64(offsets, 60);
    sized.chunkOffsetBox = Table("co64", 1, offsets);
    PutWithDamage("in24_co64.mov", movie(sized, ramp, false));
}


// A few small pictures through our own writer of the type: opaque and
// transparent, one colour and many, odd widths, every PNM variant.
void RasterSeeds(ImageFileType type)
{
    struct Picture
    {
        const char* name;
        int32_t format, width, height;
        uint32_t colours; // 1: one colour, else a ramp
        bool clear;
    };
    const Picture pictures[] = {
        {"ramp", kPixelFormatBGRA32, 13, 7, 0, false}, {"clear", kPixelFormatBGRA32, 9, 5, 0, true},
        {"flat", kPixelFormatBGR24, 40, 3, 1, false},  {"one", kPixelFormatBGR24, 1, 1, 1, false},
        {"wide", kPixelFormatBGR24, 130, 2, 0, false},
    };
    for (const Picture& p : pictures) {
        LImageBuffer image;
        if (!image.Create(LImageFormat::Make(p.format, p.width, p.height)))
            continue;
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                // Rows are found by the stride and not by width times pixel size, because a row
                // may be padded at its end.
                uint8_t* px = image.GetPixels() + uint64_t(y) * image.format.rowStride +
                              uint64_t(x) * uint64_t(LImageFormat::BitsPerPixel(p.format) / 8);
                // Bytes are in the order blue, green, red. The ramp wraps on the wide picture:
                // column 16 gives 272, stored as 16. The flat pictures use one colour throughout,
                // which favours run-length coding.
                px[0] = p.colours == 1 ? 90 : uint8_t(x * 17);
                px[1] = p.colours == 1 ? 160 : uint8_t(y * 40);
                px[2] = p.colours == 1 ? 30 : uint8_t((x + y) * 9);
                if (p.format == kPixelFormatBGRA32)
                    px[3] = p.clear && x % 3 == 0 ? 0 : 255;
            }
        // Several variants exist for PNM and BMP alone; for other types the loop runs once with 0.
        // The number is put into both options below, whichever type is being written.
        const int variants = type == kImageTypePnm ? 6 : type == kImageTypeBmp ? 3 : 1;
        for (int v = 0; v < variants; ++v) {
            ImageEncodeOptions options;
            options.pnmVariant = v;
            options.bmpDepth = v;
            LByteBlock block;
            LMemoryOutputStream out(&block);
            ImageEncodeRequest request{&image, type, &options, &out};
            LNullTaskContext ctx;
            // A type that can't take this pixel format or variant simply gives no seed, and the
            // rest go on.
            if (ImageEncoder::EncodeToMemory(&ctx, &request) != 0)
                continue;
            PutWithDamage(std::string(p.name) + "_" + std::to_string(v) + ".img", Bytes(block.data, block.data + block.count));
        }
    }
}

// Our own writer's files, and hand-made ones for what it never writes:
// palettes, RLE8 and RLE4, bit fields, top-down rows.
void BmpSeeds()
{
    RasterSeeds(kImageTypeBmp);
    auto le32 = [](Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    auto le16 = [](Bytes& b, uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    // The info header is 40 bytes and the file header 14, so with the 16-byte palette the pixels
    // start at 70. The extra bytes are the palette or, for bit fields, the colour masks. The
    // height is passed on as its bit pattern, so a negative one keeps its meaning of top-down
    // rows.
    auto bmp = [&](int32_t w, int32_t h, int bits, uint32_t compression, uint32_t used, const Bytes& extra,
                   const Bytes& pixels) {
        Bytes dib;
        le32(dib, 40);
        le32(dib, uint32_t(w));
        le32(dib, uint32_t(h));
        le16(dib, 1);
        le16(dib, uint32_t(bits));
        le32(dib, compression);
        le32(dib, 0);
        le32(dib, 2835);
        le32(dib, 2835);
        le32(dib, used);
        le32(dib, 0);
        dib.insert(dib.end(), extra.begin(), extra.end());
        Bytes file = {'B', 'M'};
        le32(file, uint32_t(14 + dib.size() + pixels.size()));
        le32(file, 0);
        le32(file, uint32_t(14 + dib.size()));
        file.insert(file.end(), dib.begin(), dib.end());
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    };
    // Four entries of blue, green, red and a zero byte: red, blue, green and a dark grey.
    const Bytes palette = {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 9, 9, 9, 0};
    // Both encodings of a row are used: 5, 1 repeats colour 1 five times, and 0, 5 announces five
    // literal pixels, followed by a padding byte to keep the length even. 0, 0 ends a row and 0, 1
    // the picture.
    PutWithDamage("rle8.bmp", bmp(5, 2, 8, 1, 4, palette, {5, 1, 0, 0, 0, 5, 0, 1, 2, 3, 0, 0, 0, 0, 0, 1}));
    // Here a byte holds two pixels: 5, 0x12 gives 1, 2, 1, 2, 1. Five literal pixels take three
    // bytes, so again one is added as padding.
    PutWithDamage("rle4.bmp", bmp(5, 2, 4, 2, 4, palette, {5, 0x12, 0, 0, 0, 5, 0x01, 0x23, 0x30, 0, 0, 0, 0, 1}));
    // Five pixels of four bits need three bytes, and rows are filled up to a multiple of four,
    // hence the zero at the end of each.
    PutWithDamage("pal4.bmp", bmp(5, 2, 4, 0, 4, palette, {0x01, 0x23, 0x10, 0, 0x32, 0x10, 0x00, 0}));
    // Nine one-bit pixels reach into a second byte, of which just the top bit is used.
    PutWithDamage("pal1.bmp", bmp(9, 1, 1, 0, 2, palette, {0xA5, 0x80, 0, 0}));
    Bytes masks;
    // Five bits of red, six of green and five of blue, in the place where a palette would be.
    le32(masks, 0xF800);
    le32(masks, 0x07E0);
    le32(masks, 0x001F);
    // The height of -2 means that the first row stored is the top one. The four pixels are red,
    // green, blue and white, and a row of two is four bytes and needs no padding.
    PutWithDamage("fields16.bmp", bmp(2, -2, 16, 3, 0, masks, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
}

// Tag carriers of every kind the tag readers take, each behind the byte that
// picks its extension in file_tags_fuzz (".wav", ".mp3", ".m4a", ".ogg",
// ".opus", ".flac", ".aiff"). The ID3 tags and MP4 atoms come from our
// writers; the chunks, blocks and pages around them are assembled here.
void FileTagSeeds()
{
    auto le = [](uint64_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    auto be = [](uint64_t v, int n) {
        std::string out;
        for (int i = n - 1; i >= 0; --i)
            out += char(v >> (8 * i) & 0xFF);
        return out;
    };
    // The length leaves out the padding byte that an odd body gets: "Info title" with its NUL is
    // 11 bytes, says 11 and takes 12. A reader that forgets the padding would look for the next
    // chunk one byte too early.
    auto riff = [&](const std::string& id, const std::string& body) {
        return id + le(body.size(), 4) + body + (body.size() & 1 ? std::string(1, '\0') : "");
    };
    // The same rule with the length's high byte first.
    auto iff = [&](const std::string& id, const std::string& body) {
        return id + be(body.size(), 4) + body + (body.size() & 1 ? std::string(1, '\0') : "");
    };
    // Unlike the chunk lengths above, an atom's size includes its own eight header bytes.
    auto atom = [&](const std::string& type, const std::string& body) {
        return be(8 + body.size(), 4) + type + body;
    };
    // The kind is the index into the target's extension table, so its order and the numbers passed
    // here have to stay in step.
    auto put = [](const std::string& name, char kind, const std::string& file) {
        const std::string b = std::string(1, kind) + file;
        PutWithDamage(name, Bytes(b.begin(), b.end()));
    };

    TagSet tags;
    tags.Set("TITLE", "Title");
    tags.Set("ARTIST", "Artist");
    tags.Set("COMMENT", "A comment");
    tags.Set("TRACKNUMBER", "3");
    tags.SetGroupValue("TOTALTRACKS", "12", "M4A");
    tags.Set("GENRE", "Rock");
    tags.Set("BPM", "120");
    tags.Set("DATE", "2019-05-06");
    MarkerTag marker;
    marker.id = 1;
    marker.name = "Marker";
    marker.position = marker.end = 1500;
    AddMarkerTag(&tags, marker);

    // The tag writer needs a descriptor, so the tag takes the way through a scratch file. It is
    // loaded by its path while the descriptor is still open. If the writer fails, the text stays
    // empty and the carriers below are made without it.
    const std::string id3Path = Scratch("id3");
    std::string id3;
    {
        const int fd = open(id3Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ID3v2HeaderInfo info;
        if (fd >= 0 && WriteID3v2Tag(fd, &info, tags)) {
            const Bytes b = Load(id3Path);
            id3.assign(b.begin(), b.end());
        }
        if (fd >= 0)
            close(fd);
        unlink(id3Path.c_str());
    }
    uint8_t v1[kID3v1Size];
    BuildID3v1Tag(tags, v1);
    const std::string id3v1(reinterpret_cast<const char*>(v1), sizeof v1);
    // The newer tag stands at the front and the old fixed-size one in the last bytes, with filler
    // between them in place of audio. The second seed has the old tag alone.
    put("tags.mp3", 1, id3 + std::string(64, '\x55') + id3v1);
    put("v1only.mp3", 1, std::string(40, '\x55') + id3v1);

    // PCM, mono, 8000 Hz with 16 bits, so 16000 bytes a second and 2 a frame.
    const std::string fmt =
        riff("fmt ", le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2));
    // The fixed part of the chunk is 2048 bytes, and free text may follow it. The same goes for
    // the 602 bytes below, where the history text is added on writing.
    std::string cart(2048, '\0');
    cart.replace(0, 4, "0101");
    cart.replace(4, 5, "Title");
    std::string bext(602, '\0');
    bext.replace(0, 11, "Description");
    // Two cue points at 100 and 200; the second refers to a silence chunk instead of the data, and
    // the file has no such chunk.
    const std::string cue = le(2, 4) + le(1, 4) + le(0, 4) + "data" + le(0, 4) + le(0, 4) + le(100, 4) +
                            le(2, 4) + le(0, 4) + "slnt" + le(0, 4) + le(0, 4) + le(200, 4);
    // One entry ends in a NUL and the other does not, so the reader has to go by the chunk's
    // length.
    const std::string info =
        riff("LIST", "INFO" + riff("INAM", std::string("Info title") + '\0') + riff("ICMT", "no nul"));
    const std::string chunks = riff("CSET", le(1252, 2) + std::string(6, '\0')) + info +
                               riff("cart", cart + "text") + riff("bext", bext + "A=PCM") +
                               riff("cue ", cue) + riff("DISP", le(1, 4) + "Shown" + '\0') +
                               riff("id3 ", id3);
    // The tag chunks come after the sound data, so they are found only by stepping over it.
    const std::string wave = "WAVE" + fmt + riff("data", std::string(16, '\0')) + chunks;
    put("tags.wav", 0, "RIFF" + le(wave.size(), 4) + wave);

    // The tags, the chapters made from the marker, a rating and a text all go into one user-data
    // atom.
    Mp4UdtaAtom udta;
    FillIlstFromTags(&udta.meta.ilst, tags);
    udta.chpl.chapters = MarkerChapterList(tags);
    udta.xtra.AddRating(99);
    udta.xtra.AddText("WM/Producer", "Producer");
    const Bytes u = SerializeAtom(udta);
    Mp4StcoAtom stco;
    stco.offsets = {64, 128, 256};
    const Bytes t = SerializeAtom(stco);
    // The offsets table lies four atoms deep, where the offset patcher has to descend to find it.
    const std::string trak =
        atom("trak", atom("mdia", atom("minf", atom("stbl", std::string(t.begin(), t.end())))));
    put("tags.m4a", 2,
        atom("ftyp", "M4A " + be(0, 4)) + atom("moov", trak + std::string(u.begin(), u.end())) +
            atom("mdat", std::string(32, '\0')));

    // Lengths have the low byte first, and neither the vendor nor the entries end in a NUL. The
    // same block serves Ogg, Opus and FLAC.
    auto comments = [&](const std::string& vendor, const std::vector<std::string>& list) {
        std::string out = le(vendor.size(), 4) + vendor + le(list.size(), 4);
        for (const std::string& c : list)
            out += le(c.size(), 4) + c;
        return out;
    };
    // A packet is cut into segments of 255 bytes and a shorter last one: 600 bytes give 255, 255
    // and 90. The remainder is added even when it is 0, since 255 alone would mean that the packet
    // goes on. The number of segments is one byte, so a packet has to stay below 255 * 255 bytes.
    auto page = [&](uint64_t granule, const std::string& packet) {
        std::string lacing;
        size_t left = packet.size();
        for (; left >= 255; left -= 255)
            lacing += char(255);
        lacing += char(left);
        return "OggS" + std::string(1, '\0') + std::string(1, '\0') + le(granule, 8) + le(7, 4) + le(0, 4) +
               le(0, 4) + char(lacing.size()) + lacing + packet;
    };
    // The rate of 8000 is the one needed to turn the last page's position of 16000 into two
    // seconds.
    const std::string ident = "\x01vorbis" + le(0, 4) + char(1) + le(8000, 4) + std::string(13, '\0');
    put("tags.ogg", 3,
        page(0, ident) +
            page(0, "\x03vorbis" + comments("vendor", {"TITLE=Ogg", "NOEQUALS", "ARTIST=A"}) + "\x01") +
            page(16000, std::string(20, '\0')));
    put("tags.opus", 4,
        page(0, "OpusHead" + std::string(11, '\0')) +
            page(0, "OpusTags" + comments("v", {"TITLE=Opus", "FLAG"})));

    // The top bit of the type byte marks the last block, and the length is three bytes, high byte
    // first. Only the final block may be written with the mark, or the ones after it would be
    // missed.
    auto block = [&](uint8_t type, const std::string& body, bool last) {
        return std::string(1, char(type | (last ? 0x80 : 0))) + be(body.size(), 3) + body;
    };
    // The rate takes the 20 bits from byte 10 on: 01 F4 0 is 8000. The 0x80 in byte 17 is the low
    // end of the sample count, 128.
    std::string streamInfo(34, '\0');
    streamInfo[10] = char(0x01);
    streamInfo[11] = char(0xF4);
    streamInfo[12] = char(0x00);
    streamInfo[17] = char(0x80);
    // Each text is preceded by its length. The picture data is just the eight-byte PNG signature.
    const std::string picture = be(3, 4) + be(9, 4) + "image/png" + be(5, 4) + "front" +
                                std::string(16, '\0') + be(8, 4) + "\x89PNG\r\n\x1a\n";
    put("tags.flac", 5,
        "fLaC" + block(0, streamInfo, false) +
            block(4, comments("vendor", {"TITLE=Flac", "LIVE", "discnumber=2"}), false) +
            block(6, picture, true));

    // The rate is an 80-bit float: 0x400E is an exponent of 15, and with the mantissa 0xAC44 at
    // the top the value is 44100. The length 4 and the six zero bytes complete the ten bytes.
    const std::string comm =
        be(1, 2) + be(2, 4) + be(16, 2) + std::string("\x40\x0E\xAC\x44", 4) + std::string(6, '\0');
    // A name is a length byte and text, filled up to an even total: "ab" gets a zero, "odd" needs
    // none.
    const std::string marks =
        be(2, 2) + be(1, 2) + be(10, 4) + char(2) + "ab" + '\0' + be(2, 2) + be(20, 4) + char(3) + "odd";
    const std::string aiff = "AIFF" + iff("COMM", comm) + iff("NAME", "Name") + iff("ANNO", "Note") +
                             iff("MARK", marks) + iff("ID3 ", id3) + iff("SSND", std::string(12, '\0'));
    put("tags.aiff", 6, "FORM" + be(aiff.size(), 4) + aiff);
}

} // namespace

// Projects: the chunk layout by hand (records, tags, regions, an edit list)
// and the old byte layout of each version.
void ProjectSeeds()
{
    // A file with a sound that has a bookmark, samples and tags, then a region with an older
    // sound, and last the project's own path. The meaning of an id depends on its container: 1 and
    // 2 are name and value within a tag, but within the container 3 they are the extension and the
    // bytes of a picture.
    PutWithDamage("full.krp", WriteSdf(kSDFTypeProject, [](LSDFWriter& w) {
                      w.BeginContainer(1001);
                      w.BeginContainer(2000);
                      w.WriteText(2001, "/music/a.wav");
                      w.WriteUInt32(2012, 0);
                      w.WriteUInt64(2002, 5);
                      w.BeginContainer(2011);
                      w.BeginContainer(3000);
                      w.WriteText(3001, "Mark");
                      w.WriteUInt64(3003, 100);
                      w.WriteUInt32(3004, 44100);
                      w.EndContainer(3000);
                      w.EndContainer(2011);
                      w.BeginContainer(2010);
                      w.WriteUInt32(8192, 44100);
                      w.WriteUInt32(8193, 2);
                      w.WriteUInt64(8201, 4);
                      // Four frames of two channels, matching the 4 and the 2 written just before.
                      float samples[8] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, 0.4f, -0.4f};
                      w.WriteRaw(8202, samples, sizeof samples);
                      w.EndContainer(2010);
                      w.BeginContainer(5001);
                      w.BeginContainer(101);
                      w.WriteText(1, "Artist");
                      w.WriteText(2, "Someone");
                      w.EndContainer(101);
                      w.BeginContainer(101);
                      w.WriteText(1, "Picture/0");
                      w.BeginContainer(3);
                      w.WriteText(1, ".png");
                      w.WriteRaw(2, "png", 3);
                      w.EndContainer(3);
                      w.EndContainer(101);
                      w.BeginContainer(101);
                      w.WriteText(1, "Odd");
                      w.WriteUInt32(77, 1);
                      w.EndContainer(101);
                      w.EndContainer(5001);
                      w.EndContainer(2000);
                      w.EndContainer(1001);
                      w.BeginContainer(1002);
                      w.BeginContainer(4000);
                      w.WriteText(4001, "Region");
                      w.WriteUInt64(4003, 10);
                      w.WriteUInt64(4004, 20);
                      w.WriteUInt32(4011, 44100);
                      w.BeginContainer(4005);
                      w.WriteUInt32(8192, 22050);
                      w.BeginContainer(4096);
                      w.WriteUInt32(8194, 1);
                      w.WriteUInt64(8200, 50);
                      w.EndContainer(4096);
                      w.EndContainer(4005);
                      w.EndContainer(4000);
                      w.EndContainer(1002);
                      w.WriteText(1003, "/projects/real.krp");
                      w.WriteByte(1010, 1);
                  }));
    // A bookmark at a position whose milliseconds pass the 64-bit range.
    Put("hostile_bookmark.krp", WriteSdf(kSDFTypeProject, [](LSDFWriter& w) {
            w.BeginContainer(1001);
            w.BeginContainer(2000);
            w.WriteText(2001, "/music/a.wav");
            w.BeginContainer(2011);
            w.BeginContainer(3000);
            w.WriteText(3001, "Far");
            w.WriteUInt64(3003, 262171057489711120ull);
            w.WriteUInt32(3004, 1);
            w.EndContainer(3000);
            w.EndContainer(2011);
            w.EndContainer(2000);
            w.EndContainer(1001);
        }));
    // A region at the last millisecond whose old sound of another rate adds its length.
    Put("region_at_the_end.krp", WriteSdf(kSDFTypeProject, [](LSDFWriter& w) {
            w.BeginContainer(1002);
            w.BeginContainer(4000);
            w.WriteUInt64(4003, uint64_t(INT64_MAX));
            w.WriteUInt64(4004, uint64_t(INT64_MAX));
            w.WriteUInt32(4011, 44100);
            w.BeginContainer(4005);
            w.WriteUInt32(8192, 22050);
            w.BeginContainer(4096);
            w.WriteUInt32(8194, 1);
            w.WriteUInt64(8200, 49);
            w.EndContainer(4096);
            w.EndContainer(4005);
            w.EndContainer(4000);
            w.EndContainer(1002);
        }));
    for (int version = 1; version <= 6; ++version) {
        Bytes b = {uint8_t(version)};
        if (version == 6)
            b.insert(b.end(), {1, 0});
        b.push_back(1);
        // Version 1 stores a text in a fixed field of 260 bytes filled with zeros; later ones put
        // a length byte in front, so "/music/a.wav" takes 13 bytes. The lambda captures the buffer
        // by reference, since it appends to it.
        auto text = [&b, version](const char* t) {
            if (version == 1) {
                Bytes field(260, 0);
                memcpy(field.data(), t, strlen(t));
                b.insert(b.end(), field.begin(), field.end());
            } else {
                b.push_back(uint8_t(strlen(t)));
                b.insert(b.end(), t, t + strlen(t));
            }
        };
        const bool wide = version == 5;
        text("/music/a.wav");
        if (version == 1)
            b.insert(b.end(), 260, 0);
        // The filler's length differs by version, as version 5 has fields twice as wide; its
        // contents are plain repeated ones.
        b.insert(b.end(), wide ? 40 : 20, 1);
        if (version >= 4)
            b.insert(b.end(), {1, 0});
        if (version >= 2) {
            // The number of bookmarks is four bytes in version 6 and a single byte in versions 2
            // to 5. Version 1 has no bookmarks at all.
            if (version == 6)
                b.insert(b.end(), {1, 0, 0, 0});
            else
                b.push_back(1);
            text("Mark");
            text("a.wav");
            b.insert(b.end(), version <= 2 ? 4 : (wide ? 16 : 12), 2);
            b.insert(b.end(), 5, 0);
        }
        // 44 AC 00 00 is 44100 with the low byte first.
        b.insert(b.end(), {0x44, 0xAC, 0, 0, 1});
        const bool floats = version >= 5;
        b.insert(b.end(), floats ? 8 : 4, 0);
        // Goes back to the first byte of the field just appended, which makes it a little-endian 3
        // in either width.
        b[b.size() - (floats ? 8 : 4)] = 3;
        b.insert(b.end(), 12, 0);
        if (version == 1)
            b.insert(b.end(), {0, 0});
        b.push_back(0);
        PutWithDamage("legacy" + std::to_string(version) + ".krp", b);
    }
}

// AU files in both byte orders, a block file of each encoding.
void AuSeeds()
{
    auto header = [](bool little, uint32_t offset, uint32_t size, uint32_t encoding, uint32_t channels) {
        Bytes b;
        const char* magic = little ? "dns." : ".snd";
        b.insert(b.end(), magic, magic + 4);
        // With the four magic letters the header is 24 bytes. The magic is spelled backwards in
        // little-endian files and tells the reader how to take these five numbers.
        for (uint32_t v : {offset, size, encoding, 8000u, channels})
            for (int i = 0; i < 4; ++i)
                b.push_back(uint8_t(little ? v >> (8 * i) : v >> (8 * (3 - i))));
        return b;
    };
    for (uint32_t encoding : {1u, 2u, 3u, 27u}) {
        // The data offset of 32 leaves room for the eight annotation bytes after the 24-byte
        // header.
        Bytes b = header(false, 32, 16, encoding, 2);
        b.insert(b.end(), 8, 'a');
        b.insert(b.end(), 16, 0x40);
        PutWithDamage("be" + std::to_string(encoding) + ".au", b);
    }
    for (uint32_t encoding : {3u, 4u, 6u}) {
        // The twenty letters of this marker follow the header, which puts the data at 24 + 20 =
        // 44.
        Bytes b = header(true, 44, 24, encoding, 1);
        const char* marker = "AudacityBlockFile112";
        b.insert(b.end(), marker, marker + 20);
        b.insert(b.end(), 24, 0x3e);
        PutWithDamage("block" + std::to_string(encoding) + ".au", b);
    }
}

// Playlists of every kind: the first byte picks the kind, a NUL ends the
// playlist and the answers of the .m3u's servers follow, NUL-separated.
void PlaylistSeeds()
{
    // The NUL is added only when there are answers, so a playlist without servers has none.
    auto put = [](const std::string& name, char kind, const std::string& list, const std::string& answers = "") {
        std::string b = std::string(1, kind) + list;
        if (!answers.empty())
            b += std::string(1, '\0') + answers;
        PutWithDamage(name, Bytes(b.begin(), b.end()));
    };
    put("plain.pls", 0, "[playlist]\nFile1=a.wav\nFile2 = /music/b.mp3\r\nfile3=sub/c.flac\nTitle1=A\nNumberOfEntries=3\n");
    // An entry with no value, a key with no equals sign, a number out of sequence and a name of
    // 300 characters.
    put("odd.pls", 0, "File=\nFile1\nFILE9=../up.wav\nFile2=" + std::string(300, 'n') + ".wav\n");
    put("local.m3u", 1, "#EXTM3U\n#EXTINF:10,A\na.wav\n/abs/b.wav\n\n  spaced.wav  \nftp://x/y.mp3\n");
    std::string answers;
    // The answers cover a length, chunks, a redirect, a header in small letters and an error. The
    // separating NUL is added as a string of its own, because a NUL inside a literal would end it
    // there.
    answers += "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcd";
    answers += std::string(1, '\0') + "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nxyz\r\n0\r\n\r\n";
    answers += std::string(1, '\0') + "HTTP/1.0 302 Found\r\nLocation: /moved.mp3\r\n\r\n";
    answers += std::string(1, '\0') + "HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nok";
    answers += std::string(1, '\0') + "HTTP/1.0 404 Not Found\r\n\r\n";
    put("web.m3u", 1,
        "#EXTM3U\nhttp://example.com/one.mp3\nHTTP://127.0.0.1:8080/two.wav?x=1\nhttp://h/three\nlocal.wav\n"
        "https://h/four.ogg\nhttp://h/five.mp3\n",
        answers);
    // The last item has no path, and the title and start are extras beside it.
    put("items.xml", 2,
        "<?xml version=\"1.0\"?>\n<playlist><playitem><path>a.wav</path><title>T</title><start>10</start>"
        "</playitem><playitem><path>/b.wav</path></playitem><playitem/></playlist>");
    put("media.wpl", 3,
        "<?wpl version=\"1.0\"?><smil><head/><body><seq><media src=\"a.wav\"/><media src=\"..\\b.wma\"/>"
        "<media/><media src=\"/c.mp3\"/></seq></body></smil>");
}

// Presets for the VST 3 test fixture "Reverb": its class, the component's
// gain and the controller's note, and copies whose chunk list lies.
void VstPresetSeeds()
{
    // The header takes 4 + 4 + 32 + 8 = 48 bytes. The component's state is the 4-byte gain at 48,
    // the controller's the 8 bytes at 52, and the chunk list starts at 60. These offsets are
    // written as constants, so a change in any length before them has to be carried over by hand.
    auto preset = [](float gain, int32_t count, int64_t compSize) {
        Bytes b;
        auto text = [&b](const char* t) { b.insert(b.end(), t, t + strlen(t)); };
        auto le = [&b](uint64_t v, int n) {
            for (int i = 0; i < n; ++i)
                b.push_back(uint8_t(v >> (8 * i)));
        };
        text("VST3");
        le(1, 4);
        text("4B4C4E47525642321122334455667788");
        le(60, 8);
        uint32_t bits;
        // Copying the bits gives the float's exact representation, which is then written low byte
        // first: 0.5 becomes 00 00 00 3F.
        memcpy(&bits, &gain, 4);
        le(bits, 4);
        text("control!");
        text("List");
        // Two entries are written whatever this count says.
        le(uint32_t(count), 4);
        text("Comp");
        le(48, 8);
        le(uint64_t(compSize), 8);
        text("Cont");
        le(52, 8);
        le(8, 8);
        return b;
    };
    PutWithDamage("reverb.vstpreset", preset(0.5f, 2, 4));
    PutWithDamage("many.vstpreset", preset(0.75f, 1000, 4));
    PutWithDamage("short_state.vstpreset", preset(0.25f, 2, 2));
    PutWithDamage("long_state.vstpreset", preset(0.25f, 2, 1 << 20));
    // As an unsigned number this count is 0xFFFFFFFF.
    PutWithDamage("negative_count.vstpreset", preset(1.0f, -1, 4));
}

// Audacity projects over the target's two block files, "e00010001.au" (8
// floats) and "e00020002.au" (4 16-bit samples).
void AupSeeds()
{
    auto block = [](const char* file, int len, int64_t start) {
        return "<waveblock start=\"" + std::to_string(start) + "\"><simpleblockfile filename=\"" + file +
               "\" len=\"" + std::to_string(len) + "\"/></waveblock>";
    };
    auto track = [](const char* name, int linked, int rate, const std::string& clips) {
        return "<wavetrack name=\"" + std::string(name) + "\" linked=\"" + std::to_string(linked) + "\" rate=\"" +
               std::to_string(rate) + "\">" + clips + "</wavetrack>";
    };
    auto clip = [](const char* offset, const std::string& blocks) {
        return "<waveclip offset=\"" + std::string(offset) + "\"><sequence>" + blocks + "</sequence></waveclip>";
    };
    // The project name is also the name of the folder that should hold the block files; one seed
    // below replaces it by two dots.
    auto project = [](const std::string& tracks, const char* name = "song_data") {
        const std::string s = "<?xml version=\"1.0\" standalone=\"no\" ?>\n<project projname=\"" + std::string(name) +
                              "\" rate=\"44100\">" + tracks + "</project>\n";
        return Bytes(s.begin(), s.end());
    };
    const std::string one = block("e00010001.au", 8, 0), two = block("e00020002.au", 4, 0);
    // A last byte that is odd opens the project as one sound instead.
    Bytes opened = project(track("L", 1, 44100, clip("0.0", one)) + track("R", 0, 22050, clip("0.0", two)));
    // A tab is byte 9 and so odd, while the project text otherwise ends in a line feed, byte 10,
    // which is even. As white space after the last tag it doesn't alter the document.
    opened.push_back('\t');
    PutWithDamage("stereo_opened.aup", opened);
    PutWithDamage("stereo.aup", project(track("L", 1, 44100, clip("0.0", one)) + track("R", 0, 22050, clip("0.0", two))));
    // The first clip joins two blocks, the second starting at sample 8 where the first ends. The
    // clip after it lies earlier in time, at a fraction of 4.41 samples, and the last track is
    // marked as linked though no track follows it.
    PutWithDamage("clips.aup", project(track("A", 0, 44100, clip("0.5", one + block("e00020002.au", 4, 8)) +
                                                                 clip("0.0001", two)) +
                                       track("Last", 1, 8000, clip("1e3", one))));
    // The first block names a file the target doesn't have; the block after it does exist but
    // claims the same start.
    PutWithDamage("missing.aup", project(track("M", 0, 44100, clip("0.0", block("e00030003.au", 100, 0) + one))));
    PutWithDamage("no_data.aup", project(track("N", 0, 44100, clip("0.0", one)), ".."));
    PutWithDamage("empty.aup", project(""));
    // The first pass's finding: a block start past the 64-bit range overflowed
    // the track's length.
    PutWithDamage("far_block.aup",
                  project(track("F", 0, 44100, clip("0.0", one + block("e00020002.au", 4, INT64_MAX)))));
}

// Layron projects over the target's two float caches "1.aud" (8 samples) and
// "2.aud" (4), flags 21 as the mixer writes them.
void LayronSeeds()
{
    struct Clip
    {
        uint32_t track;
        uint64_t startMs;
        uint32_t cache;
        uint64_t frames;
        uint64_t offset = 0; // frames into the cache
    };
    // Writes one project and saves it three times, once for each import type. The file handle and
    // writer live in an inner scope, so they are gone before the file is loaded.
    auto write = [](const std::string& name, uint32_t rate, std::initializer_list<uint32_t> tracks,
                    std::initializer_list<Clip> clips, bool midi) {
        const std::string path = Scratch("lyrp");
        {
            LFileHandle file(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            LSDFWriter w;
            if (!w.Open(&file, kSDFTypeImportedProject, 21))
                return;
            w.BeginContainer(4096);
            for (uint32_t id : tracks) {
                w.BeginContainer(4097);
                w.WriteText(4104, ("Track " + std::to_string(id)).c_str());
                w.WriteUInt32(4115, id);
                // Track 2 differs from the others in rate and channels, so a project with both
                // needs conversion in the mix.
                w.WriteUInt32(4116, id == 2 ? 22050 : 44100);
                w.WriteUInt32(4117, id == 2 ? 2 : 1);
                w.EndContainer(4097);
            }
            w.EndContainer(4096);
            w.BeginContainer(8192);
            for (const Clip& c : clips) {
                w.BeginContainer(8194);
                w.BeginContainer(8193);
                // The same id means different things by container: 8195 is the track number here
                // but a container one level up, and 8192 is a text here and a number in the sound
                // below.
                w.WriteUInt32(8195, c.track);
                w.WriteUInt64(8196, c.startMs);
                w.WriteText(8192, "clip");
                w.EndContainer(8193);
                w.BeginContainer(8195);
                w.WriteUInt32(8192, 1000);
                w.WriteUInt32(8193, 1);
                w.BeginContainer(4096);
                w.WriteUInt32(8194, c.cache);
                w.WriteUInt64(8199, c.offset);
                w.WriteUInt64(8200, c.frames);
                w.WriteFloat(8198, 0.5f);
                w.EndContainer(4096);
                w.EndContainer(8195);
                w.EndContainer(8194);
            }
            w.EndContainer(8192);
            if (midi) {
                w.BeginContainer(12288);
                w.BeginContainer(12289);
                w.BeginContainer(8193);
                w.WriteUInt32(8195, 1);
                w.WriteUInt64(8196, 0);
                w.WriteText(8192, "Tune");
                w.EndContainer(8193);
                w.BeginContainer(12290);
                w.BeginChunk(12304, kSDFRaw);
                const char tune[] = "MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0";
                // The tune contains zero bytes, so its length comes from sizeof, less the
                // literal's own terminator: 26 bytes, which are a header and a track with nothing
                // but its end event.
                w.Write(tune, sizeof tune - 1);
                w.EndChunk(12304);
                w.EndContainer(12290);
                w.EndContainer(12289);
                w.EndContainer(12288);
            }
            w.BeginContainer(16384);
            w.WriteUInt32(16404, rate);
            w.EndContainer(16384);
            w.Close();
        }
        // The last byte picks the import's type.
        Bytes b = Load(path);
        unlink(path.c_str());
        // The type is taken off again after each save, so the types don't pile up. In the cut copy
        // some byte from the middle ends the file and picks the type instead.
        for (uint8_t type : {0, 1, 2}) {
            b.push_back(type);
            PutWithDamage(name + "." + std::to_string(type), b);
            b.pop_back();
        }
    };
    // Two clips on the first track and one on the second, with one cache used twice.
    write("two_tracks.lyrp", 44100, {1, 2}, {{1, 0, 1, 8}, {2, 5, 2, 4}, {1, 100, 2, 4}}, false);
    // Two clips start together on one track, a third names a track that isn't in the list, and the
    // last a cache number the target doesn't have.
    write("overlap.lyrp", 48000, {1}, {{1, 0, 1, 8}, {1, 0, 1, 4}, {3, 0, 2, 4}, {1, 0, 9, 100}}, false);
    write("midi.lyrp", 44100, {1}, {{1, 0, 1, 8}}, true);
    write("empty.lyrp", 44100, {}, {}, false);
    // The first pass's finding: a clip starting at the end of the millisecond
    // range overflowed the mix's end.
    write("far_clip.lyrp", 44100, {1, 2}, {{1, 0, 1, 8}, {2, uint64_t(INT64_MAX), 2, 4}}, false);
    // The fifth pass's: a clip whose offset into its cache is the lowest
    // 64-bit value, which the cache reader negated.
    write("lowest_offset.lyrp", 44100, {1}, {{1, 0, 1, 8, uint64_t(INT64_MIN)}, {1, 0, 2, 4}}, false);
}

int main(int argc, char** argv)
{
    // Both arguments are required. Wrong use and an unknown target return 2, so a script can tell
    // them from success.
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds <target> <folder>\n");
        return 2;
    }
    gDir = argv[2];
    // The result isn't checked, so a folder that exists already is used as it is. Only the last
    // part of the path is created; its parent has to be there.
    mkdir(gDir.c_str(), 0700);
    std::string t = argv[1];
    // The names are matched exactly and one is handled per run. Two JSON targets share one set of
    // seeds, and most of the picture types differ only in the type passed on. A new target needs a
    // branch here as well as its seed function.
    if (t == "sdf")
        SdfSeeds();
    else if (t == "json" || t == "json_tree")
        JsonSeeds();
    else if (t == "xml")
        XmlSeeds();
    else if (t == "svg")
        SvgSeeds();
    else if (t == "pnm")
        RasterSeeds(kImageTypePnm);
    else if (t == "tga")
        RasterSeeds(kImageTypeTga);
    else if (t == "pcx")
        RasterSeeds(kImageTypePcx);
    else if (t == "ras")
        RasterSeeds(kImageTypeRas);
    else if (t == "wbmp")
        RasterSeeds(kImageTypeWbmp);
    else if (t == "bmp")
        BmpSeeds();
    else if (t == "psd")
        RasterSeeds(kImageTypePsd);
    else if (t == "xml_settings")
        XmlSettingsSeeds();
    else if (t == "property_list")
        PropertyListSeeds();
    else if (t == "prefs")
        PrefsSeeds();
    else if (t == "http_response")
        HttpSeeds();
    else if (t == "http_headers")
        HttpHeaderSeeds();
    else if (t == "stock_catalogue")
        StockCatalogueSeeds();
    else if (t == "audinfo")
        AudInfoSeeds();
    else if (t == "peak_file")
        PeakSeeds();
    else if (t == "spectrogram_cache")
        SpectrogramSeeds();
    else if (t == "cut_list")
        CutListSeeds();
    else if (t == "cd_toc")
        CdTocSeeds();
    else if (t == "notice_list")
        NoticeListSeeds();
    else if (t == "ftp_listing")
        FtpListingSeeds();
    else if (t == "musicbrainz_answer")
        MusicBrainzSeeds();
    else if (t == "voc")
        VocSeeds();
    else if (t == "moh")
        MohSeeds();
    else if (t == "vox")
        VoxSeeds();
    else if (t == "dss")
        DssSeeds();
    else if (t == "single_instance")
        SingleInstanceSeeds();
    else if (t == "swf_tags")
        SwfTagSeeds();
    else if (t == "midi_file")
        MidiSeeds();
    else if (t == "keys_file")
        KeysSeeds();
    else if (t == "mp4")
        Mp4Seeds();
    else if (t == "file_tags")
        FileTagSeeds();
    else if (t == "project_file")
        ProjectSeeds();
    else if (t == "au_file")
        AuSeeds();
    else if (t == "playlist")
        PlaylistSeeds();
    else if (t == "vst_preset")
        VstPresetSeeds();
    else if (t == "aup_project")
        AupSeeds();
    else if (t == "layron_project")
        LayronSeeds();
    else {
        // Reached after the folder has been made, so a mistyped target leaves an empty one behind.
        fprintf(stderr, "fuzz_seeds: unknown target %s\n", argv[1]);
        return 2;
    }
    return 0;
}
