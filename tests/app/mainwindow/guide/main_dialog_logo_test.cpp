// Which runs show the QR card in the empty document area: none before the
// third run, never more than one in any five runs in a row, and some do.

#include "app/mainwindow/main_dialog.h"

#include <gtest/gtest.h>

namespace {

TEST(MainDialogLogo, TheQRCardShowsOnAtMostOneRunInFiveFromTheThird)
{
    bool shows[21] = {};
    int total = 0;
    for (int run = 1; run <= 20; ++run) {
        shows[run] = MainDialog::ShowsQRBackgroundOnRun(run);
        total += shows[run];
    }
    EXPECT_FALSE(shows[1]);
    EXPECT_FALSE(shows[2]);
    for (int start = 1; start + 4 <= 20; ++start) {
        int inWindow = 0;
        for (int run = start; run < start + 5; ++run)
            inWindow += shows[run];
        EXPECT_LE(inWindow, 1) << "runs " << start << " to " << start + 4;
    }
    EXPECT_GE(total, 3) << "the card does show on some runs";
    EXPECT_FALSE(MainDialog::ShowsQRBackgroundOnRun(0));
    EXPECT_FALSE(MainDialog::ShowsQRBackgroundOnRun(-7));
}

} // namespace
