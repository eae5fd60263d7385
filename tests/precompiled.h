// The headers nearly every test compiles, read once per build instead of once
// per test file (cmake/KlangorLibrary.cmake): gtest and the standard library
// headers the tests include most. Only system headers: a header of ours here
// would make every test file depend on it and cross the layers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
