#include "net/ftp/ftp_client.h"

#include "core/files/folders.h"
#include "core/text/number_text.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "net/ftp/ftp_listing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kCommandSendMs = 30000;
constexpr uint32_t kCommandOkSendMs = 15000;
constexpr uint32_t kLinesSendMs = 20000;
constexpr uint32_t kReplyMs = 60000;
constexpr uint32_t kDataConnectMs = 20000;
constexpr uint32_t kDataLineMs = 20000;
constexpr uint32_t kControlConnectMs = 60000;
constexpr uint32_t kBlockSendMs = 20000;
constexpr uint32_t kKeepAliveIntervalMs = 30000;
constexpr uint32_t kKeepAliveReplyMs = 5000;
constexpr uint32_t kAbortReplyMs = 2000;
constexpr uint32_t kOwedReplyMs = 10000;
constexpr size_t kBlockSize = 1024;
constexpr size_t kReplyLineBytes = 259;

uint64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

uint64_t (*g_clock)() = MonotonicMs;

bool IsPositive(uint16_t code)
{
    return code >= 200 && code <= 399;
}

// "VERB argument\r\n"; false when the argument holds a line break.
bool FormatCommand(std::string* out, const char* verb, const char* argument)
{
    if (std::strpbrk(argument, "\r\n"))
        return false;
    *out = verb;
    *out += ' ';
    *out += argument;
    *out += "\r\n";
    return true;
}

void LowerAscii(std::string* text)
{
    for (char& c : *text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

// The one reply owed after the caller was cancelled, read to its end.
void ConsumeOwedReply(LFtpConnection* connection)
{
    LNullTaskContext never;
    uint16_t code = 0;
    char text[260];
    FtpReadReply(&never, connection, &code, text, kReplyMs);
}

int SendCommand(LTaskContext* ctx, LFtpConnection* connection, const char* command, uint32_t timeoutMs)
{
    return connection->SendAll(ctx, command, std::strlen(command), timeoutMs);
}

// Sends a command answered first by a 1xx reply and then by a closing one.
// After a cancellation the first reply is still read, never cancelled, and its
// code handed back, so the caller knows whether a closing reply is owed too.
int SendPreliminaryCommand(LTaskContext* ctx, LFtpConnection* connection, const char* command,
                           uint32_t sendMs, uint16_t* code)
{
    *code = 0;
    int result = SendCommand(ctx, connection, command, sendMs);
    if (result != kNetDone)
        return result;
    char text[260];
    result = FtpReadReply(ctx, connection, code, text, kReplyMs);
    if (result == kNetCancelled) {
        LNullTaskContext never;
        FtpReadReply(&never, connection, code, text, kReplyMs);
        return kNetCancelled;
    }
    if (result != kNetDone)
        return kNetFailed;
    if (*code == 500 && !(connection->features & LFtpConnection::featuresKnown))
        ConsumeOwedReply(connection);
    return 0;
}

// A size answer: -1 means none (-1 out), another negative fails (2), else done.
int TakeSize(int64_t value, uint64_t* size, bool* answered)
{
    *answered = false;
    if (value == -1)
        return 0;
    if (value < 0)
        return 2;
    *size = static_cast<uint64_t>(value);
    *answered = true;
    return 0;
}

// The number after "size=" (or "sizd=") up to ';' in the lower-cased line.
bool FindSizeFact(const char* line, int64_t* value)
{
    std::string lower(line);
    LowerAscii(&lower);
    size_t at = lower.find("size=");
    if (at == std::string::npos)
        at = lower.find("sizd=");
    if (at == std::string::npos)
        return false;
    *value = ParseInt64(lower.c_str() + at + 5);
    return true;
}

int ConnectData(LTaskContext* ctx, LSocketConnection* data, const char* address)
{
    char host[260];
    uint16_t port = SplitHostPort(address, host, 21);
    LHostAddressList list;
    ResolveHostAddresses(&list, host);
    return data->ConnectResolved(ctx, host, list, port, kDataConnectMs);
}

// A fresh data connection, tried twice.
int OpenDataConnection(LTaskContext* ctx, LSocketConnection* data, const char* address)
{
    int result = ConnectData(ctx, data, address);
    if (result == kNetFailed)
        result = ConnectData(ctx, data, address);
    return result;
}

int ListStep(LTaskContext* ctx, LFtpConnection* connection, const char* remoteName, uint64_t* size,
             bool* answered)
{
    *answered = false;
    if (connection->features & LFtpConnection::hasUtf8)
        FtpCommandOk(ctx, connection, "OPTS UTF8 ON\r\n");
    int result = FtpCommand(ctx, connection, "TYPE A\r\n", nullptr, nullptr);
    if (result != 0)
        return result;
    char address[260];
    result = FtpPassive(ctx, connection, address);
    if (result != 0)
        return result;
    LSocketConnection data;
    result = OpenDataConnection(ctx, &data, address);
    if (result != 0)
        return result;

    std::string command;
    FormatCommand(&command, "LIST", remoteName);
    uint16_t code = 0;
    result = SendPreliminaryCommand(ctx, connection, command.c_str(), kCommandSendMs, &code);
    if (result == kNetCancelled) {
        if (code >= 100 && code <= 199) {
            data.Close();
            ConsumeOwedReply(connection);
        }
        return result;
    }
    if (result != 0 || code < 100 || code > 199)
        return kNetFailed;

    LStringListTemplate<char> lines;
    LStringLongTemplate<char> line;
    bool cancelled = false;
    for (;;) {
        int read = data.ReadLine(ctx, &line, kDataLineMs);
        if (read == kNetCancelled) {
            cancelled = true;
            break;
        }
        if (read != kNetDone)
            break;
        const char* bytes = line.Data();
        uint64_t length = line.Length();
        uint64_t start = 0;
        while (start < length) {
            uint64_t end = start;
            while (end < length && bytes[end] != '\r' && bytes[end] != '\n')
                ++end;
            if (end > start) {
                uint64_t n = end - start < kReplyLineBytes ? end - start : kReplyLineBytes;
                char* item = lines.AddEmpty(n + 1);
                std::memcpy(item, bytes + start, n);
                item[n] = 0;
            }
            start = end + 1;
        }
    }
    data.Close();
    uint16_t closing = 0;
    char text[260];
    if (cancelled) {
        // The transfer's closing reply is still owed; keep the control connection in step.
        ConsumeOwedReply(connection);
        return kNetCancelled;
    }
    result = FtpReadReply(ctx, connection, &closing, text, kReplyMs);
    if (result == kNetCancelled)
        ConsumeOwedReply(connection);
    if (result != 0)
        return result;
    if (!IsPositive(closing) || lines.Count() == 0)
        return 2;

    LFtpListEntry entry;
    if (!ParseListLine(lines[0], &entry))
        return 2;
    std::string pattern(remoteName);
    std::string name(entry.name);
    LowerAscii(&pattern);
    LowerAscii(&name);
    if (ctx->IsCancelled() || !WildcardMatch(pattern.c_str(), name.c_str()))
        return 2;
    *size = entry.size;
    *answered = true;
    return 0;
}

} // namespace

void SetFtpClock(uint64_t (*nowMs)())
{
    g_clock = nowMs ? nowMs : MonotonicMs;
}

int FtpReadReply(LTaskContext* ctx, LFtpConnection* connection, uint16_t* code, char text[260],
                 uint32_t timeoutMs)
{
    *code = 0;
    text[0] = 0;
    for (;;) {
        char line[kReplyLineBytes + 1];
        size_t length = 0;
        int result = connection->ReadLineBounded(ctx, line, kReplyLineBytes, &length, timeoutMs);
        if (result != kNetDone)
            return result;
        size_t start = 0;
        while (start < length) {
            size_t end = start;
            while (end < length && line[end] != '\r' && line[end] != '\n')
                ++end;
            const char* piece = line + start;
            size_t pieceLength = end - start;
            start = end + 1;
            if (pieceLength == 0 || piece[0] == ' ')
                continue;
            if (pieceLength >= 4 && piece[3] == '-')
                continue;
            uint32_t value = 0;
            for (size_t i = 0; i < pieceLength && piece[i] >= '0' && piece[i] <= '9'; ++i) {
                value = value * 10 + static_cast<uint32_t>(piece[i] - '0');
                if (value > 0xFFFF)
                    value = 0xFFFF;
            }
            *code = static_cast<uint16_t>(value);
            if (pieceLength >= 5) {
                std::memcpy(text, piece + 4, pieceLength - 4);
                text[pieceLength - 4] = 0;
            }
            return 0;
        }
    }
}

int FtpCommand(LTaskContext* ctx, LFtpConnection* connection, const char* command, uint16_t* code, char* text)
{
    if (code)
        *code = 0;
    int result = SendCommand(ctx, connection, command, kCommandSendMs);
    if (result != kNetDone)
        return result;
    char privateText[260];
    char* replyText = text ? text : privateText;
    uint16_t replyCode = 0;
    result = FtpReadReply(ctx, connection, &replyCode, replyText, kReplyMs);
    if (result == kNetCancelled) {
        ConsumeOwedReply(connection);
        return kNetCancelled;
    }
    if (result != kNetDone)
        return kNetFailed;
    if (code)
        *code = replyCode;
    if (IsPositive(replyCode) || replyCode == 125 || replyCode == 150)
        return 0;
    if (replyCode == 500 && !(connection->features & LFtpConnection::featuresKnown))
        ConsumeOwedReply(connection);
    return kNetFailed;
}

int FtpCommandOk(LTaskContext* ctx, LFtpConnection* connection, const char* command)
{
    uint32_t length = static_cast<uint32_t>(std::strlen(command));
    int result = SendCommand(ctx, connection, command, kCommandOkSendMs + length);
    if (result != kNetDone)
        return result;
    uint16_t code = 0;
    char text[260];
    result = FtpReadReply(ctx, connection, &code, text, kReplyMs);
    if (result != kNetDone)
        return result;
    return IsPositive(code) ? 0 : kNetFailed;
}

int FtpCommandLines(LTaskContext* ctx, LFtpConnection* connection, const char* command,
                    LStringListTemplate<char>* lines)
{
    lines->Clear();
    int result = SendCommand(ctx, connection, command, kLinesSendMs);
    if (result != kNetDone)
        return result;
    LStringLongTemplate<char> line;
    bool first = true;
    bool positive = false;
    char marker[5] = {};
    for (;;) {
        result = connection->ReadLine(ctx, &line, kReplyMs);
        if (result == kNetCancelled) {
            ConsumeOwedReply(connection);
            return kNetCancelled;
        }
        if (result != kNetDone)
            return kNetFailed;
        uint64_t length = line.Length();
        while (length > 0 && static_cast<unsigned char>(line.Data()[length - 1]) < 33)
            --length;
        std::string text(line.Data(), length);
        if (text.empty()) {
            if (!positive)
                break;
            continue;
        }
        if (first) {
            first = false;
            int code = 0;
            for (size_t i = 0; i < 3 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
                code = code * 10 + (text[i] - '0');
            positive = text.size() >= 3 && code >= 200 && code <= 399;
            std::memcpy(marker, text.c_str(), text.size() < 3 ? text.size() : 3);
            marker[3] = ' ';
            lines->Add(text.c_str());
            if (!positive || text.compare(0, 4, marker, 4) == 0)
                break;
            continue;
        }
        if (text.compare(0, 4, marker, 4) == 0)
            break;
        lines->Add(text.c_str());
    }
    return positive ? 0 : kNetFailed;
}

int FtpPassive(LTaskContext* ctx, LFtpConnection* connection, char address[260])
{
    address[0] = 0;
    int result = SendCommand(ctx, connection, "PASV\r\n", kLinesSendMs);
    uint16_t code = 0;
    char text[260];
    if (result == kNetDone)
        result = FtpReadReply(ctx, connection, &code, text, kReplyMs);
    if (result == kNetCancelled) {
        ConsumeOwedReply(connection);
        return kNetCancelled;
    }
    if (result != kNetDone || code != 227)
        return kNetFailed;
    uint32_t numbers[6] = {};
    const char* cursor = std::strchr(text, '(');
    for (int i = 0; i < 6; ++i) {
        if (!cursor)
            return kNetFailed;
        ++cursor;
        uint32_t value = 0;
        while (*cursor >= '0' && *cursor <= '9' && value < 0x10000000)
            value = value * 10 + static_cast<uint32_t>(*cursor++ - '0');
        numbers[i] = value;
        if (i < 5)
            cursor = std::strchr(cursor, ',');
    }
    // The data connection goes to the machine we are talking to: the
    // reply's host numbers are not followed.
    sockaddr_in peer{};
    socklen_t peerLength = sizeof(peer);
    if (getpeername(connection->fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        peer.sin_family != AF_INET)
        return kNetFailed;
    uint32_t host = ntohl(peer.sin_addr.s_addr);
    int port = static_cast<int>(((numbers[4] << 8) | numbers[5]) & 0xFFFF);
    std::snprintf(address, 260, "%u.%u.%u.%u:%d", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                  host & 0xFF, port);
    return 0;
}

void FtpReadFeatures(LTaskContext* ctx, LFtpConnection* connection)
{
    if (connection->features & LFtpConnection::featuresKnown)
        return;
    LStringListTemplate<char> lines;
    if (FtpCommandLines(ctx, connection, "FEAT\r\n", &lines) != 0) {
        connection->features |= LFtpConnection::hasSize;
        return;
    }
    connection->features |= LFtpConnection::featuresKnown;
    for (uint64_t i = 0; i < lines.Count(); ++i) {
        const char* line = lines[i];
        if (std::strstr(line, "SIZE"))
            connection->features |= LFtpConnection::hasSize;
        if (std::strstr(line, "MFMT"))
            connection->features |= LFtpConnection::hasMfmt;
        if (std::strstr(line, "MLSD"))
            connection->features |= LFtpConnection::hasMlsd;
        if (std::strstr(line, "UTF8"))
            connection->features |= LFtpConnection::hasUtf8;
        if (std::strstr(line, "MLST") && std::strstr(line, "size*"))
            connection->features |= LFtpConnection::hasMlstSize;
    }
}

int FtpGetFileSize(LTaskContext* ctx, LFtpConnection* connection, const char* remoteName, uint64_t* size)
{
    *size = 0;
    if (ctx->IsCancelled())
        return kNetCancelled;
    std::string mlst, sizeCommand;
    if (!FormatCommand(&mlst, "MLST", remoteName) || !FormatCommand(&sizeCommand, "SIZE", remoteName))
        return kNetFailed;
    FtpReadFeatures(ctx, connection);

    uint64_t found = 0;
    bool answered = false;
    if (connection->features & LFtpConnection::hasMlstSize) {
        LStringListTemplate<char> lines;
        int result = FtpCommandLines(ctx, connection, mlst.c_str(), &lines);
        if (result == kNetCancelled)
            return result;
        if (result == 0) {
            for (uint64_t i = 0; i < lines.Count(); ++i) {
                int64_t value = 0;
                if (!FindSizeFact(lines[i], &value))
                    continue;
                if (TakeSize(value, &found, &answered) != 0)
                    return kNetFailed;
                break;
            }
        } else {
            for (uint64_t i = 0; i < lines.Count(); ++i)
                if (std::strncmp(lines[i], "550 ", 4) == 0)
                    return 0; // no such file: nothing stored yet
        }
        if (answered) {
            *size = found;
            return 0;
        }
    }

    if (connection->features & LFtpConnection::hasSize) {
        uint16_t code = 0;
        int result = FtpCommand(ctx, connection, "TYPE I\r\n", &code, nullptr);
        if (result == kNetCancelled)
            return result;
        if (code == 200) {
            char text[260];
            result = FtpCommand(ctx, connection, sizeCommand.c_str(), &code, text);
            if (result == kNetCancelled)
                return result;
            if (code == 213) {
                if (TakeSize(ParseInt64(text), &found, &answered) != 0)
                    return kNetFailed;
                if (answered) {
                    *size = found;
                    return 0;
                }
            }
        }
    }

    // MLSD would answer over a data connection; read on the control
    // connection it puts the replies out of step, so it is not asked.

    int result = ListStep(ctx, connection, remoteName, &found, &answered);
    if (result != 0)
        return result;
    if (!answered)
        return kNetFailed;
    *size = found;
    return 0;
}

int FtpConnectAndLogin(LTaskContext* ctx, LFtpConnection* connection, const char* server, const char* user,
                       const char* password)
{
    std::string userCommand, passCommand;
    if (!FormatCommand(&userCommand, "USER", user) || !FormatCommand(&passCommand, "PASS", password))
        return kNetFailed;
    char host[260];
    uint16_t port = SplitHostPort(server, host, 21);
    LHostAddressList list;
    ResolveHostAddresses(&list, host);
    int result = connection->ConnectResolved(ctx, host, list, port, kControlConnectMs);
    if (result != 0)
        return result;
    connection->features = 0;
    uint16_t code = 0;
    char text[260];
    result = FtpReadReply(ctx, connection, &code, text, kReplyMs);
    if (result != 0)
        return result;
    if (!IsPositive(code))
        return kNetFailed;
    result = SendCommand(ctx, connection, userCommand.c_str(), kLinesSendMs);
    if (result == kNetDone)
        result = FtpReadReply(ctx, connection, &code, text, kReplyMs);
    if (result != 0)
        return result;
    if (code == 230)
        return 0;
    if (code == 530)
        return kNetFailed;
    return FtpCommandOk(ctx, connection, passCommand.c_str());
}

int FtpChangeFolder(LTaskContext* ctx, LFtpConnection* connection, const char* folder)
{
    std::string command;
    if (!FormatCommand(&command, "CWD", folder))
        return kNetFailed;
    return FtpCommand(ctx, connection, command.c_str(), nullptr, nullptr);
}

int FtpStoreFile(LTaskContext* ctx, LFtpConnection* connection, const char* localPath, const char* remoteName)
{
    std::string command;
    if (!FormatCommand(&command, "STOR", remoteName))
        return kNetFailed;
    int file = open(localPath, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return kNetFailed;
    struct FileCloser
    {
        int fd;
        ~FileCloser() { close(fd); }
    } closer{file};
    struct stat info
    {
    };
    if (fstat(file, &info) != 0)
        return kNetFailed;
    uint64_t localSize = static_cast<uint64_t>(info.st_size);

    int result = FtpCommand(ctx, connection, "TYPE I\r\n", nullptr, nullptr);
    if (result != 0)
        return result;
    LSocketConnection data;
    uint16_t code = 0;
    char text[260];
    for (int attempt = 0; attempt < 2; ++attempt) {
        char address[260];
        result = FtpPassive(ctx, connection, address);
        if (result != 0)
            return result;
        result = ConnectData(ctx, &data, address);
        if (result != 0)
            return result;
        result = SendPreliminaryCommand(ctx, connection, command.c_str(), kCommandSendMs, &code);
        if (result == kNetCancelled) {
            if (code >= 100 && code <= 199) {
                data.Close();
                ConsumeOwedReply(connection);
            }
            return result;
        }
        if (result != 0)
            return result;
        if (code >= 100 && code <= 199)
            break;
        data.Close();
        // 550 may be a passing refusal: one more try on a new data connection.
        if (code != 550 || attempt == 1)
            return kNetFailed;
    }

    LNullTaskContext never;
    uint64_t start = g_clock();
    uint64_t lastKeepAlive = start;
    uint64_t sent = 0;
    uint32_t owed = 0;
    bool cancelled = false;
    bool failed = false;
    char block[kBlockSize];
    for (;;) {
        ssize_t n = read(file, block, sizeof(block));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        result = data.SendAll(ctx, block, static_cast<size_t>(n), kBlockSendMs);
        if (result == kNetCancelled) {
            // Tell the server even though the user has stopped waiting.
            SendCommand(&never, connection, "ABOR\r\n", kLinesSendMs);
            FtpReadReply(&never, connection, &code, text, kAbortReplyMs);
            cancelled = true;
            break;
        }
        if (result != 0) {
            failed = true;
            break;
        }
        sent += static_cast<uint64_t>(n);
        char status[600];
        std::snprintf(status, sizeof(status), "%s: %2.0f%%", remoteName,
                      localSize ? 100.0 * static_cast<double>(sent) / static_cast<double>(localSize) : 100.0);
        ctx->SetStatusText(status, 1);
        if (localSize)
            ctx->SetProgress(static_cast<double>(sent) / static_cast<double>(localSize));
        uint64_t now = g_clock();
        if (now - lastKeepAlive > kKeepAliveIntervalMs) {
            lastKeepAlive = now;
            if (SendCommand(ctx, connection, "NOOP\r\n", kLinesSendMs) == 0) {
                uint16_t keepAlive = 0;
                if (FtpReadReply(ctx, connection, &keepAlive, text, kKeepAliveReplyMs) != 0)
                    ++owed; // read after the transfer
                else if (keepAlive == 451) {
                    failed = true;
                    break;
                }
            }
        }
    }
    data.Close();

    uint16_t closing = 0;
    if (owed == 0) {
        if (FtpReadReply(&never, connection, &closing, text, kReplyMs) != 0)
            closing = 0;
    } else {
        for (uint32_t i = 0; i <= owed; ++i) {
            uint16_t reply = 0;
            if (FtpReadReply(&never, connection, &reply, text, kOwedReplyMs) != 0)
                break;
            if (reply == 226 || reply == 426 || reply == 451)
                closing = reply;
        }
    }
    if (cancelled)
        return kNetCancelled;
    if (failed)
        return kNetFailed;
    if (closing == 426) {
        // The server called the transfer broken; the file may still be whole.
        uint64_t remote = 0;
        result = FtpGetFileSize(ctx, connection, remoteName, &remote);
        if (result == kNetCancelled)
            return result;
        return result == 0 && remote == localSize ? 0 : kNetFailed;
    }
    return closing >= 200 && closing <= 299 ? 0 : kNetFailed;
}

void FtpSetModificationTime(LTaskContext* ctx, LFtpConnection* connection, const char* remoteName,
                            time_t modified)
{
    FtpReadFeatures(ctx, connection);
    if (!(connection->features & LFtpConnection::hasMfmt))
        return;
    tm utc{};
    gmtime_r(&modified, &utc);
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string command;
    if (!FormatCommand(&command, "MFMT", (std::string(stamp) + " " + remoteName).c_str()))
        return;
    FtpCommand(ctx, connection, command.c_str(), nullptr, nullptr);
}
