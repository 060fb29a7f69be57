// The player's folders as the XDG base-directory and user-directory rules give them: home, the
// configuration folder and the pictures folder.
#pragma once

#include <string>

namespace plat {

// $HOME, or the password database's home when that is unset, empty or not an absolute path; empty
// when neither names an absolute path.
std::string homefolder();

// $XDG_CONFIG_HOME, or ~/.config when it is unset, empty or not an absolute path (the rules say a
// relative one is to be ignored). Empty when there is no home either.
std::string configfolder();

// The desktop's pictures folder: $XDG_PICTURES_DIR when it is set to an absolute path, else the line
// XDG_PICTURES_DIR="$HOME/…" (or an absolute "/…") of the configuration folder's user-dirs.dirs, as
// desktops write it, else ~/Pictures. Relative values are ignored. Empty when there is no home.
std::string picturesfolder();

// The XDG_PICTURES_DIR value a user-dirs.dirs text gives, with $HOME put in and the shell's escapes
// (\" and \\) read: empty when the text has no such line or its value is neither "$HOME/…" nor
// absolute. The last such line holds.
std::string picturesfromuserdirs(const std::string& text, const std::string& home);

} // namespace plat
