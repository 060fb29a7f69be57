// The settings file's text as lines: each line's kind and where its name and value lie, so that a
// value can be read, or changed in place with every other byte kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t maxsettingsbytes = 64 * 1024;  // far more than the file ever needs
inline constexpr const char* displaykey = "display";
inline constexpr const char* keyssection = "keys";

// One line of the file, as positions in its text.
struct tline {
    enum class kind { blank, section, pair, bad };
    int number = 0;
    std::size_t begin = 0, end = 0;  // the line without its line break (nor a \r before it)
    bool lastbreak = true;           // the line ends with a line break
    kind what = kind::blank;
    bool top = true;                 // before the first header: a line of the game's own settings
    std::string section;             // the section it is in, as its header names it (may be empty: "[]")
    std::string key;
    std::size_t valuebegin = 0, valueend = 0;
    std::string why;                 // what is wrong with a bad line
};

// The lines of `text`, numbered from 1; a UTF-8 mark at the start is skipped.
std::vector<tline> scanlines(const std::string& text);
