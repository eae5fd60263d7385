#pragma once

// A blocking FTP client on one plain control connection with passive data
// connections. Every operation takes the task context of the long operation
// that runs it and answers 0 done, 1 cancelled, 2 failed; it shows nothing,
// the caller words the failure. Where a reply is still owed after a
// cancellation it is read with a never-cancelled context, so the next command
// on the connection does not read an old answer. Commands are whole lines
// ending in "\r\n"; names and folders holding CR or LF are refused before any
// command is formatted, so they cannot smuggle a second command in.

#include "core/net/socket_connection.h"

#include <cstdint>
#include <ctime>

class LTaskContext;
template <class T> class LStringListTemplate;

struct LFtpConnection : LSocketConnection
{
    enum : uint32_t
    {
        featuresKnown = 0x1, // FEAT was answered positively on this connection
        hasSize = 0x2,       // SIZE may be used (also assumed while FEAT fails)
        hasMlstSize = 0x20,  // MLST offers the size fact
        hasMlsd = 0x100,
        hasMfmt = 0x800,
        hasUtf8 = 0x1000,
    };
    uint32_t features = 0;
};

// Reads one reply: its code is the number leading the last line (0 without
// one), its text that line from the fifth byte. Lines led by a blank, or with
// '-' as their fourth byte, belong to a multi-line reply and are skipped.
int FtpReadReply(LTaskContext* ctx, LFtpConnection* connection, uint16_t* code, char text[260],
                 uint32_t timeoutMs);

// 0 for 125, 150 and 200-399; code (may be null) is set whenever a reply arrived.
int FtpCommand(LTaskContext* ctx, LFtpConnection* connection, const char* command, uint16_t* code,
               char* text);
// 0 for 200-399 only; a cancelled read returns at once.
int FtpCommandOk(LTaskContext* ctx, LFtpConnection* connection, const char* command);
// Collects a multi-line reply, each line without its trailing low bytes; a
// negative reply keeps only its first line. 0 for a 200-399 reply.
int FtpCommandLines(LTaskContext* ctx, LFtpConnection* connection, const char* command,
                    LStringListTemplate<char>* lines);

// PASV: the data address as "a.b.c.d:port". The host is the control
// connection's peer; only the port is taken from the reply, so a server
// cannot point the data connection at another machine.
int FtpPassive(LTaskContext* ctx, LFtpConnection* connection, char address[260]);

// FEAT once per connection after a positive answer; a failed FEAT assumes SIZE.
void FtpReadFeatures(LTaskContext* ctx, LFtpConnection* connection);

// The remote file's size, cheapest way first: MLST, then SIZE, then a LIST
// over a data connection. A file MLST reports missing ("550 ") gives 0 with
// size 0. Size stays 0 unless 0 is returned.
int FtpGetFileSize(LTaskContext* ctx, LFtpConnection* connection, const char* remoteName, uint64_t* size);

// Connects to "host[:port]" (21), reads the greeting and logs in: USER, and
// PASS unless USER was enough (230).
int FtpConnectAndLogin(LTaskContext* ctx, LFtpConnection* connection, const char* server, const char* user,
                       const char* password);

// CWD; the folder is not created.
int FtpChangeFolder(LTaskContext* ctx, LFtpConnection* connection, const char* folder);

// Stores the local file under remoteName over a passive data connection in
// binary mode. Long transfers keep the control connection alive with NOOP;
// a cancelled transfer is aborted with ABOR. A transfer the server calls
// broken (426) counts as done when the remote size equals the local one.
int FtpStoreFile(LTaskContext* ctx, LFtpConnection* connection, const char* localPath,
                 const char* remoteName);

// MFMT with the time in UTC when the server offers it; the answer is ignored.
void FtpSetModificationTime(LTaskContext* ctx, LFtpConnection* connection, const char* remoteName,
                            time_t modified);

// The clock the keep-alive interval is measured with (milliseconds); null
// restores the monotonic clock. For tests.
void SetFtpClock(uint64_t (*nowMs)());
