#include <gtest/gtest.h>

#include "platform/runloop/run_loop.h"

#include <clocale>

int main(int argc, char** argv)
{
    // Tests see the same "C" numeric locale the program starts with unless a test sets another.
    std::setlocale(LC_ALL, "C");
    platform::RunLoop::MarkMainThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
