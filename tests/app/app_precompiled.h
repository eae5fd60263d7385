// The precompiled header of the app's test programs (cmake/KlangorLibrary.cmake):
// the one of every test program and the main window's header, which most of
// their files build on, with everything below it.
#pragma once

#include "tests/precompiled.h"

#include "app/mainwindow/main_dialog.h"
