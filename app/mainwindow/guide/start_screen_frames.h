#pragma once

// Who builds the start screen's window over the document area once the
// screen's record is made: the start screen facet itself, or a stand-in a
// test hands it (the record is what it reads; the window comes later).

class KRViewMDIStartScreen;

class MainDialogStartScreenFrames
{
public:
    virtual ~MainDialogStartScreenFrames() = default;

    virtual void CreateStartScreenFrame(KRViewMDIStartScreen* screen) = 0;
};
