#pragma once

// The most files open at once.
constexpr int kMaxOpenFiles = 45;
