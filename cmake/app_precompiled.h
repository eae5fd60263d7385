// What the app library's files that build on the main window read: the
// standard headers and the main window's own header with everything below it
// (cmake/KlangorLibrary.cmake). Files that do not include it are built
// without a precompiled header, so none sees declarations it did not ask for.
#pragma once

#include "cmake/library_precompiled.h"

#include "app/mainwindow/main_dialog.h"
