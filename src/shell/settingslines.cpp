// Splitting the settings file's text into lines of settings, section headers, comments and bad lines.
#include "shell/settingslines.h"

#include <utility>

namespace {

constexpr std::string_view utf8mark = "\xEF\xBB\xBF";  // editors may start a file with it

bool blank(char c) { return c == ' ' || c == '\t'; }

// Narrows [b, e) of `text` to leave out blanks on either side.
void trim(const std::string& text, std::size_t& b, std::size_t& e) {
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
}

} // namespace

std::vector<tline> scanlines(const std::string& text) {
    std::vector<tline> lines;
    std::string section;
    bool top = true;
    std::size_t pos = text.compare(0, utf8mark.size(), utf8mark) == 0 ? utf8mark.size() : 0;
    for (int number = 1; pos < text.size(); ++number) {
        tline l;
        l.number = number;
        l.begin = pos;
        std::size_t br = text.find('\n', pos);
        l.lastbreak = br != std::string::npos;
        if (!l.lastbreak)
            br = text.size();
        pos = br + 1;
        l.end = br > l.begin && text[br - 1] == '\r' ? br - 1 : br;
        std::size_t b = l.begin, e = l.end;
        trim(text, b, e);
        l.section = section;
        l.top = top;
        // Looked for within the line only: searching on to the end of the text from every line
        // would make a long file quadratic.
        if (std::string_view(text).substr(l.begin, l.end - l.begin).find('\0') != std::string_view::npos) {
            l.what = tline::kind::bad;
            l.why = "holds a NUL byte";
        } else if (b == e || text[b] == '#' || text[b] == ';') {
            l.what = tline::kind::blank;
        } else if (text[b] == '[') {
            if (text[e - 1] != ']') {
                l.what = tline::kind::bad;
                l.why = "a section header without its closing ']'";
            } else {
                std::size_t nb = b + 1, ne = e - 1;
                trim(text, nb, ne);
                section = text.substr(nb, ne - nb);
                top = false;
                l.section = section;
                l.top = false;
                l.what = tline::kind::section;
            }
        } else {
            std::size_t sep = b;
            while (sep < e && text[sep] != '=' && text[sep] != ':')
                ++sep;
            std::size_t kb = b, ke = sep;
            trim(text, kb, ke);
            if (sep == e) {
                l.what = tline::kind::bad;
                l.why = "not a setting: no '='";
            } else if (kb == ke) {
                l.what = tline::kind::bad;
                l.why = "no name before the '" + std::string(1, text[sep]) + "'";
            } else {
                l.what = tline::kind::pair;
                l.key = text.substr(kb, ke - kb);
                l.valuebegin = sep + 1;
                l.valueend = e;
                trim(text, l.valuebegin, l.valueend);
            }
        }
        lines.push_back(std::move(l));
    }
    return lines;
}
