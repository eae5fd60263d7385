#pragma once

#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

// Every UI test starts from one 1920 x 1080 scale-1 screen, no windows left
// over and the US layout.
class HeadlessUi : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::headless::ResetClickCount();
        platform::headless::Move(nullptr, {-1000, -1000}); // the pointer off every window
        platform::KeyboardLayout::Select("us");
    }
    void TearDown() override
    {
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
    }
};
