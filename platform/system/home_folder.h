#pragma once

// The user's home folder, found one way for the whole program.

#include <string>

namespace platform {

// $HOME when it holds an absolute path, else the home of this user's entry in
// the password database; empty when neither gives one. Never a shared
// stand-in such as /tmp: what lives below it must be the user's own.
std::string HomeFolder();

} // namespace platform
