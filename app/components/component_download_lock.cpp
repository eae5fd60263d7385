#include "app/components/component_download_lock.h"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

ComponentDownloadLock::ComponentDownloadLock(int key)
{
    set_ = semget(key_t(key), 1, IPC_CREAT | IPC_EXCL | 0666);
    if (set_ >= 0) {
        semctl(set_, 0, SETVAL, 1);
    } else if (errno == EEXIST) {
        set_ = semget(key_t(key), 0, 0);
    }
    if (set_ < 0)
        return;
    sembuf take{0, -1, SEM_UNDO};
    int rc;
    while ((rc = semop(set_, &take, 1)) != 0 && (errno == EAGAIN || errno == EINTR)) {
    }
    held_ = rc == 0;
}

ComponentDownloadLock::~ComponentDownloadLock()
{
    if (set_ < 0)
        return;
    // A set whose unit is free and that we touched last has no other user.
    if (!held_ && semctl(set_, 0, GETVAL) > 0 && semctl(set_, 0, GETPID) == getpid()) {
        semctl(set_, 0, IPC_RMID);
        return;
    }
    if (!held_)
        return;
    sembuf give{0, 1, SEM_UNDO};
    if (semop(set_, &give, 1) != 0)
        semctl(set_, 0, IPC_RMID);
}
