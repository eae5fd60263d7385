// The message text on the wire: header block, date, encoded words, Base64
// lines, long-line cutting, dot-stuffing and attachments.

#include "net/mail/mime_message.h"
#include "net/mail/multipart.h"

#include "core/net/socket_connection.h"
#include "tests/net/mail/smtp_server_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <thread>

namespace {

// A connection whose other end collects every byte until it is closed.
class Capture
{
public:
    // A thread drains the far end while the test sends, so a long message cannot fill the socket
    // buffer and stall the sender. The thread starts in the constructor's body, when bytes_ is
    // already constructed.
    Capture()
    {
        int pair[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
        fcntl(pair[0], F_SETFL, O_NONBLOCK);
        connection.fd = pair[0];
        reader_ = std::thread([this, fd = pair[1]] {
            char buffer[4096];
            ssize_t n;
            while ((n = read(fd, buffer, sizeof buffer)) > 0)
                bytes_.append(buffer, size_t(n));
            close(fd);
        });
    }
    // Goes through Bytes so that the thread is joined even if a test never asked for the data;
    // destroying a joinable std::thread ends the process.
    ~Capture() { Bytes(); }
    // Closing the connection makes the reader's read return 0 and its loop end. The join comes
    // before bytes_ is handed out, so no lock is needed. Nothing more can be sent afterwards,
    // which is why the tests use a new Capture for each message.
    const std::string& Bytes()
    {
        connection.Close();
        if (reader_.joinable())
            reader_.join();
        return bytes_;
    }
    LSocketConnection connection;

private:
    std::thread reader_;
    std::string bytes_;
};

std::string Encode(const std::string& text, bool quoted = false)
{
    // Room for 779 bytes and the closing zero, the limit that the long-text check below runs into.
    char out[780];
    EncodeHeaderWord(out, text.c_str(), quoted);
    return out;
}

TEST(HeaderWord, PlainTextStaysAndOtherTextBecomesOneEncodedWord)
{
    // '?', '=' and '_' have a meaning only inside an encoded word, so on their own they do not
    // force one.
    EXPECT_EQ(Encode("Plain subject, with ? and = and _"), "Plain subject, with ? and = and _");
    EXPECT_EQ(Encode("Caf\xC3\xA9 au lait"), "=?utf-8?q?Caf=C3=A9=20au=20lait?=");
    // Inside the encoded form the same characters must be escaped: a plain '_' would read as a
    // blank and a '?' could end the word.
    EXPECT_EQ(Encode("\xC3\xA9?_=\t"), "=?utf-8?q?=C3=A9=3F=5F=3D=09?=");
    // Header breakers never pass: CR and LF force the encoded form, and so
    // does a quote inside a quoted parameter.
    EXPECT_EQ(Encode("a\r\nBcc: x"), "=?utf-8?q?a=0D=0ABcc:=20x?=");
    EXPECT_EQ(Encode("say \"hi\".wav", true), "=?utf-8?q?say=20=22hi=22.wav?=");
    EXPECT_EQ(Encode("say \"hi\""), "say \"hi\"");
    // A long text stays one word, cut at 779 bytes.
    std::string longText(400, '\xC3');
    std::string word = Encode(longText);
    // 400 bytes at three characters each would need 1200 besides the prefix, far more than the
    // buffer holds.
    EXPECT_EQ(word.size(), 779u);
    EXPECT_EQ(word.rfind("=?utf-8?q?=C3=C3", 0), 0u);
}

TEST(EmailDate, LocalTimeWithTheOffsetFromUtc)
{
    const char* saved = std::getenv("TZ");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    std::string old = saved ? saved : "";
    struct Case
    {
        const char* zone;
        int64_t utc; // 5 March 2024 14:03:09 local time in that zone
        const char* text;
    };
    // A POSIX zone text gives the hours to add to local time to reach UTC, so its sign is the
    // reverse of the header's: "UTC-1" prints +0100. The UTC values differ accordingly, 3600
    // seconds earlier and 19800 later than the one for UTC0.
    const Case cases[] = {
        {"UTC-1", 1709643789, "Tue, 05 Mar 2024 14:03:09 +0100"},
        {"<-0530>5:30", 1709667189, "Tue, 05 Mar 2024 14:03:09 -0530"},
        {"UTC0", 1709647389, "Tue, 05 Mar 2024 14:03:09 +0000"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the changed TZ; it is needed after the restore below as
        // well.
        tzset();
        char out[64];
        FormatEmailDate(c.utc, out);
        EXPECT_STREQ(out, c.text) << c.zone;
    }
    // An unset TZ is not the same as an empty one, so the two cases are put back differently.
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// 57 bytes are 19 groups of three and give 76 characters. The 58th byte, 0x39, starts a second
// line "OQ==", and zero bytes give no line at all, not even an empty one.
TEST(Base64Lines, FiftySevenBytesMakeOneFullLine)
{
    nettest::TestTaskContext ctx;
    std::string bytes;
    for (int i = 0; i < 58; ++i)
        bytes += char(i);
    {
        Capture capture;
        ASSERT_EQ(SendBase64Lines(&ctx, &capture.connection, bytes.data(), 57), 0);
        EXPECT_EQ(capture.Bytes(),
                  "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\n");
    }
    {
        Capture capture;
        ASSERT_EQ(SendBase64Lines(&ctx, &capture.connection, bytes.data(), 58), 0);
        EXPECT_EQ(capture.Bytes(),
                  "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\r\nOQ==\r\n");
    }
    {
        Capture capture;
        ASSERT_EQ(SendBase64Lines(&ctx, &capture.connection, bytes.data(), 0), 0);
        EXPECT_EQ(capture.Bytes(), "");
    }
}

// Checks the fixed part header and returns what follows it, so the tests below compare the text
// alone. The header sits in front even when the text is empty.
std::string SentBody(const std::string& text)
{
    nettest::TestTaskContext ctx;
    Capture capture;
    EXPECT_EQ(SendTextBody(&ctx, &capture.connection, text.c_str()), 0);
    std::string bytes = capture.Bytes();
    const std::string header = "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\n";
    EXPECT_EQ(header.size(), 45u);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    return bytes.substr(header.size());
}

TEST(TextBody, LongLinesAreCutAfterTheirLastBlank)
{
    std::string a(700, 'a'), b(700, 'b'), c(100, 'c');
    // 1500 characters without a blank: 700, 700, 100 (a tail keeps no line end).
    EXPECT_EQ(SentBody(a + b + c), a + "\r\n" + b + "\r\n" + c);
    // The same text with a line end: the line end stays after the tail, and the cuts fall in the
    // same places.
    EXPECT_EQ(SentBody(a + b + c + "\r\n"), a + "\r\n" + b + "\r\n" + c + "\r\n");
    // 700 characters go out whole; 701 are cut.
    EXPECT_EQ(SentBody(a + "\r\n"), a + "\r\n");
    // The 701st character moves to a line of its own, so the limit of 700 does not count the line
    // end.
    EXPECT_EQ(SentBody(a + "x\r\n"), a + "\r\nx\r\n");
    // The last blank among characters 2 to 700 ends the piece and stays with it.
    std::string words = std::string(500, 'w') + " " + std::string(150, 'v') + " " + std::string(100, 'u');
    // The blanks are characters 501 and 652 of 752. The cut comes after the later one, and the 100
    // characters behind it form the next piece.
    EXPECT_EQ(SentBody(words + "\r\n"),
              std::string(500, 'w') + " " + std::string(150, 'v') + " \r\n" + std::string(100, 'u') + "\r\n");
    // A blank in first position does not count.
    std::string leading = " " + std::string(800, 'z');
    // Cutting after the leading blank would send a piece with nothing in it but that blank.
    // Instead the cut falls at 700, and 101 characters follow.
    EXPECT_EQ(SentBody(leading + "\r\n"), leading.substr(0, 700) + "\r\n" + leading.substr(700) + "\r\n");
    EXPECT_EQ(SentBody(""), "");
}

TEST(TextBody, LinesAndPiecesStartingWithADotGetAnotherOne)
{
    // A line holding a single dot ends the message in SMTP, and the receiver drops one leading dot
    // from other lines, so the sender has to add one.
    EXPECT_EQ(SentBody(".first\r\nsecond\r\n.\r\n..x"), "..first\r\nsecond\r\n..\r\n...x");
    // The dot is character 701 and begins a line only because of the cut, so the doubling has to
    // work on the pieces and not on the lines of the input.
    std::string piece = std::string(700, 'p') + ".rest";
    EXPECT_EQ(SentBody(piece + "\r\n"), std::string(700, 'p') + "\r\n..rest\r\n");
}

TEST(TextBody, BareLineEndsBecomeCrLfSoDataCannotEndEarly)
{
    // The dot follows a bare LF. Since that LF goes out as CR LF, the dot then stands at the start
    // of a line and must be doubled.
    EXPECT_EQ(SentBody("a\n.\r\nb"), "a\r\n..\r\nb");
    // A lone CR counts as a line end in the same way, on both sides of the dot.
    EXPECT_EQ(SentBody("a\r.\rb\n"), "a\r\n..\r\nb\r\n");
    EXPECT_EQ(SentBody("x\n\n.\n"), "x\r\n\r\n..\r\n");
}

class MimeMessage : public testing::Test
{
protected:
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        std::string path = folder.File(name);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        return path;
    }
    // Returns the bytes on the wire with the Date value replaced, as it changes from run to run.
    // With an expected failure it returns whatever was sent up to then.
    std::string Send(const LSmtpRequest& request, int expect = 0)
    {
        Capture capture;
        EXPECT_EQ(SendMimeMessage(&ctx, &request, &capture.connection, "me@example.test"), expect);
        return std::regex_replace(capture.Bytes(), std::regex("\r\nDate: [^\r\n]*\r\n"), "\r\nDate: D\r\n");
    }
    nettest::TempFolder folder;
    nettest::TestTaskContext ctx;
};

TEST_F(MimeMessage, WithoutAttachmentsTheHeadersTheTextPartAndTheText)
{
    LSmtpRequest request;
    // CR and LF are dropped from header values, so the would-be Bcc line ends up as text within
    // the To line and adds no header.
    request.to = "you@example.test\r\nBcc: evil@example.test";
    request.subject = "Hi\r\n";
    request.body = "Line\r\n";
    EXPECT_EQ(Send(request),
              "MIME-Version: 1.0\r\nFrom: me@example.test\r\nTo: you@example.testBcc: evil@example.test\r\n"
              "Subject: Hi\r\nDate: D\r\nX-Mailer: Klangor\r\n"
              "Content-Type: text/plain; charset=\"utf-8\"\r\n\r\nLine\r\n");
}

TEST_F(MimeMessage, BodyHoldingTheBoundaryGetsALongerOne)
{
    std::string bytes = "x";
    std::string path = WriteFile("a.mp3", bytes);
    const char* attachments[] = {path.c_str()};
    LSmtpRequest request;
    request.to = "you@example.test";
    // The body holds the default boundary behind "--", just as a real separator line would, so
    // that boundary would split the text.
    std::string body = std::string("see --") + kMailBoundary + " here\r\n";
    request.body = body.c_str();
    request.attachments = attachments;
    request.attachmentCount = 1;
    std::string sent = Send(request);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sent, m, std::regex("boundary=([^\r]*)\r\n")));
    std::string boundary = m[1];
    // The default boundary has 20 characters, and the longer one must keep it as its beginning. 70
    // is the most that MIME allows.
    EXPECT_GT(boundary.size(), 20u);
    EXPECT_LE(boundary.size(), 70u);
    EXPECT_EQ(boundary.substr(0, 20), kMailBoundary);
    EXPECT_EQ(body.find(boundary), std::string::npos);
    EXPECT_NE(sent.find("Content-Type: audio/mpeg; name=\"a.mp3\"\r\n"), std::string::npos);
    // The closing line adds 8 characters to the boundary: CR LF and "--" before it, "--" and CR LF
    // after it.
    EXPECT_EQ(sent.substr(sent.size() - boundary.size() - 8), "\r\n--" + boundary + "--\r\n");
}

TEST_F(MimeMessage, AttachmentNamesAndTypes)
{
    struct Case
    {
        std::string name, type, header;
    };
    // The ending is matched without regard to case. A PDF is sent as application/octet-stream in
    // this form, unlike in the Gmail one. Quotes and control characters in a name force the
    // encoded word, so they cannot end the parameter or the header line.
    const Case cases[] = {
        {"Take One.WAV", "audio/wav", "Take One.WAV"},
        {"song.Mp3", "audio/mpeg", "song.Mp3"},
        {"notes.pdf", "application/octet-stream", "notes.pdf"},
        {"Caf\xC3\xA9.wav", "audio/wav", "=?utf-8?q?Caf=C3=A9.wav?="},
        {"a\"b.wav", "audio/wav", "=?utf-8?q?a=22b.wav?="},
        {"cr\rlf\n.wav", "audio/wav", "=?utf-8?q?cr=0Dlf=0A.wav?="},
    };
    for (const Case& c : cases) {
        std::string path = WriteFile(c.name, "0123");
        const char* attachments[] = {path.c_str()};
        LSmtpRequest request;
        request.to = "you@example.test";
        request.body = "b";
        request.attachments = attachments;
        request.attachmentCount = 1;
        std::string sent = Send(request);
        // The search text runs from the part's separator to the closing one, so it also proves
        // that nothing stands between them but the headers and the Base64 of "0123".
        EXPECT_NE(sent.find("\r\n--gc0p4Jq0M2Yt08jU534c\r\nContent-Type: " + c.type + "; name=\"" + c.header +
                            "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; "
                            "filename=\"" +
                            c.header + "\"\r\n\r\nMDEyMw==\r\n\r\n--gc0p4Jq0M2Yt08jU534c--\r\n"),
                  std::string::npos)
            << sent;
        unlink(path.c_str());
    }
}

TEST_F(MimeMessage, EmptyAttachmentIsAPartWithoutDataAndAMissingOneFails)
{
    std::string empty = WriteFile("empty.wav", "");
    std::string missing = folder.File("missing.wav");
    const char* attachments[] = {empty.c_str(), missing.c_str()};
    LSmtpRequest request;
    request.to = "you@example.test";
    request.body = "b";
    request.attachments = attachments;
    request.attachmentCount = 1;
    std::string sent = Send(request);
    // The blank line after the headers is followed at once by the line break of the closing
    // separator: no data line is sent for an empty file.
    EXPECT_NE(sent.find("filename=\"empty.wav\"\r\n\r\n\r\n--gc0p4Jq0M2Yt08jU534c--\r\n"), std::string::npos);
    // The array stays the same and the count alone brings in the missing file. The single message
    // then belongs to this second send, so the empty file caused none.
    request.attachmentCount = 2;
    Send(request, 2);
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_NE(ctx.messages[0].find(missing), std::string::npos);
}

TEST_F(MimeMessage, AttachmentLockedByAWriterFailsAfterTheWait)
{
    std::string path = WriteFile("busy.wav", "data");
    // An flock belongs to the open file, not to the process, so this descriptor can keep out
    // another one opened in the same test. Read access is enough to take the exclusive lock.
    int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const char* attachments[] = {path.c_str()};
    LSmtpRequest request;
    request.to = "you@example.test";
    request.attachments = attachments;
    request.attachmentCount = 1;
    EXPECT_EQ(CheckAttachmentsReadable(&ctx, &request), 2);
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_EQ(ctx.messages[0], "Unable to read the email attachment \"" + path + "\".");
    flock(holder, LOCK_UN);
    // The same request passes once the lock is gone, so the failure came from the lock and not
    // from the file.
    EXPECT_EQ(CheckAttachmentsReadable(&ctx, &request), 0);
    close(holder);
}

TEST(Multipart, PartTextsAndLengths)
{
    nettest::TempFolder folder;
    std::string file = folder.File("up.mp3");
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(write(fd, "12345", 5), 5);
    close(fd);
    LStringLongTemplate<char> out;
    LMultipartField data;
    data.name = "asset";
    // The data is counted by dataLength, not by a closing zero.
    data.value = "\x01\x02\x03";
    data.dataLength = 3;
    data.contentType = "application/octet-stream";
    std::string dataHeader =
        "--B\r\nContent-Disposition: form-data; name=\"asset\"; filename=\"dummy.dum\" \r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    // The result counts the whole part, here the header, 3 data bytes and the closing CR LF, while
    // out receives the header alone. The caller sends the data itself.
    EXPECT_EQ(FormatMultipartPart(data, "B", &out), dataHeader.size() + 3 + 2);
    EXPECT_EQ(nettest::Str(out), dataHeader);

    LMultipartField text;
    text.name = "title";
    text.value = "";
    std::string textPart = "--B\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n\r\n";
    // A text value is written into out along with its line end, so here the length and the text
    // agree. An empty value is a valid part.
    EXPECT_EQ(FormatMultipartPart(text, "B", &out), textPart.size());
    EXPECT_EQ(nettest::Str(out), textPart);

    LMultipartField upload;
    upload.name = "track";
    upload.value = file.c_str();
    upload.isFile = true;
    upload.contentType = "audio/mpeg";
    std::string fileHeader = "--B\r\nContent-Disposition: form-data; name=\"track\"; filename=\"" + file +
                             "\"\r\nContent-Type: audio/mpeg\r\n\r\n";
    EXPECT_EQ(FormatMultipartPart(upload, "B", &out), fileHeader.size() + 5 + 2);
    EXPECT_EQ(nettest::Str(out), fileHeader);
    std::string missing = folder.File("gone.mp3");
    upload.value = missing.c_str();
    uint64_t n = FormatMultipartPart(upload, "B", &out);
    // A file that cannot be found counts as zero bytes: the header and the closing CR LF remain,
    // with no error from this call.
    EXPECT_EQ(n, out.Length() + 2);

    // Fields that would break a header line are left out; out stays as it was.
    out.Assign("kept");
    LMultipartField bad = text;
    // The quote would close the name and let the rest pass as a second parameter.
    bad.name = "a\"; filename=\"x";
    EXPECT_EQ(FormatMultipartPart(bad, "B", &out), 0u);
    bad = upload;
    bad.value = "/tmp/a\r\nX: y";
    EXPECT_EQ(FormatMultipartPart(bad, "B", &out), 0u);
    bad = text;
    bad.value = nullptr;
    EXPECT_EQ(FormatMultipartPart(bad, "B", &out), 0u);
    EXPECT_EQ(nettest::Str(out), "kept");
    // The closing line "--Tq7Rm3--" with its CR LF adds 12 bytes to the 100.
    EXPECT_EQ(MultipartBodyLength(100, "Tq7Rm3"), 112u);
}

TEST(Multipart, BoundariesGrowByLettersAndDigitsUntilUnique)
{
    LStringLongTemplate<char> boundary("Tq7Rm3");
    std::string content = "nothing to see";
    MakeBoundaryUnique(content.data(), content.size(), &boundary);
    EXPECT_EQ(nettest::Str(boundary), "Tq7Rm3");

    // The content holds the boundary after a zero byte, and every one-letter longer form.
    content = std::string("\0", 1) + "Tq7Rm3";
    // With every one-letter extension taken, a unique boundary needs at least two more characters,
    // hence more than 7 below. The zero byte in front would hide the content from a search that
    // stops at the end of a C string.
    for (char c = '0'; c <= 'z'; ++c)
        content += std::string("|Tq7Rm3") + c;
    for (int round = 0; round < 50; ++round) {
        LStringLongTemplate<char> grown("Tq7Rm3");
        MakeBoundaryUnique(content.data(), content.size(), &grown);
        std::string b = nettest::Str(grown);
        ASSERT_GT(b.size(), 7u);
        ASSERT_LE(b.size(), 70u);
        EXPECT_EQ(content.find(b), std::string::npos);
        for (char c : b)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << b;
    }
    std::string seventy(70, 'x');
    // At 70 characters the boundary cannot grow any more, so it comes back unchanged although the
    // content holds it.
    LStringLongTemplate<char> full(seventy.c_str());
    MakeBoundaryUnique(seventy.data(), seventy.size(), &full);
    EXPECT_EQ(nettest::Str(full), seventy);
}

} // namespace
