#pragma once

// One running instance per user. A second instance hands its command line to
// the running one over a Unix stream socket in the user's caches folder and
// quits. The running instance's listener thread accepts connections from the
// same user only; each connection gets a short-lived thread that receives one
// fixed-size record and passes it to the receiver on the main thread.

#include "core/threads/thread.h"

#include <cstdint>

constexpr int kSingleInstanceMaxArgs = 128;
constexpr int kSingleInstanceArgBytes = 260;

// The wire record, native byte order.
struct SingleInstanceMessage
{
    int32_t count; // arguments including the program path, at most 128
    char args[kSingleInstanceMaxArgs][kSingleInstanceArgBytes];
};
static_assert(sizeof(SingleInstanceMessage) == 33284);

// "<caches folder>/.spipe.Klangor"; false (and out empty) when the path
// does not fit a socket address or the caches folder was refused.
bool GetSingleInstanceSocketPath(char out[260]);

// A listening socket on its own thread.
class LPipeListener : public LThread
{
public:
    ~LPipeListener() override;
    void SetPath(const char* path);
    const char* Path() const { return path_; }

protected:
    void Run() override;
    // An implementation that keeps the descriptor sets *socketDescriptor to -1.
    virtual void OnConnection(int* socketDescriptor) = 0;

private:
    char path_[260] = {};
};

// A connection of a listener; its destructor closes the socket.
class LPipeConnectionThread : public LDetachedThread
{
public:
    explicit LPipeConnectionThread(int socketDescriptor) : socket_(socketDescriptor) {}
    ~LPipeConnectionThread() override;

protected:
    int socket_;
};

// Receives one record and hands it to the main thread.
class LMainWindowPipeListenerThread : public LPipeConnectionThread
{
public:
    using LPipeConnectionThread::LPipeConnectionThread;
    ~LMainWindowPipeListenerThread() override { StopAndWait(); }

protected:
    void Run() override;
};

// A listener that runs each connection on a detached thread of type T.
template <class T> class LPipeListenerWithThreads : public LPipeListener
{
public:
    ~LPipeListenerWithThreads() override
    {
        // The listener first, so no new connection thread appears meanwhile.
        StopAndWait();
        threads_.StopAll();
    }
    bool HasConnections() { return !threads_.IsEmpty(); }
    // Every connection told to stop, then the listener stopped (its socket
    // closed and its file deleted), then each connection waited for.
    void StopInOrder()
    {
        threads_.SignalAll();
        StopAndWait();
        threads_.StopAll();
    }

protected:
    void OnConnection(int* socketDescriptor) override
    {
        auto* thread = new T(*socketDescriptor);
        *socketDescriptor = -1;
        thread->StartDetached(&threads_, kThreadPriorityNormal);
    }

private:
    LDetachedThreadList threads_;
};

// Who takes the handed-over command lines on the main thread (the main
// window). Records that arrive while none is set are dropped.
class LSingleInstanceReceiver
{
public:
    virtual void OnSingleInstanceMessage(const SingleInstanceMessage& message) = 0;

protected:
    ~LSingleInstanceReceiver() = default;
};
void SetSingleInstanceReceiver(LSingleInstanceReceiver* receiver); // main thread

// Sends this process's arguments over a connected socket.
class LSingleInstanceClientThread : public LThread
{
public:
    LSingleInstanceClientThread(const int* socketDescriptor, int argc, const char* const* argv);
    ~LSingleInstanceClientThread() override { StopAndWait(); }
    // True once the whole record went out.
    bool Sent() const { return sent_; }

protected:
    void Run() override;

private:
    const int* socket_;
    SingleInstanceMessage message_;
    bool sent_ = false;
};

// Connects to the socket at path: a non-blocking, close-on-exec descriptor,
// or -1 when no instance listens there or the listener is another user's
// process (SO_PEERCRED).
int ConnectToSingleInstance(const char* path);

// The start-up step of a second instance: when an instance runs, hands it the
// command line (waiting up to 50 s) and answers true, and the caller quits.
bool HandToRunningInstance(int argc, const char* const* argv);
