// The page's side of the game's calls: JavaScript that hands each to web/page.js (Module.dorvelpage)
// in the browser build, and nothing natively.
#include "platform/core/page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Each call goes to the page's handler when the page has one; a page of someone else's (or none,
// under node) gets the console.
EM_JS(void, jspagemessage, (const char* text), {
    const s = UTF8ToString(text);
    const page = Module['dorvelpage'];
    if (page && page.message) page.message(s);
    else console.log(s);
});

EM_JS(void, jspagedownload, (const char* name, const uint8_t* bytes, size_t size), {
    const file = UTF8ToString(name);
    const data = HEAPU8.slice(bytes, bytes + size);
    const page = Module['dorvelpage'];
    if (page && page.download) page.download(file, data);
    else console.log('download offered: ' + file + ', ' + size + ' bytes');
});

EM_JS(void, jspagesaved, (), {
    const page = Module['dorvelpage'];
    if (page && page.saved) page.saved();
});

EM_JS(void, jspagelevelbegins, (), {
    const page = Module['dorvelpage'];
    if (page && page.levelbegins) page.levelbegins();
});

EM_JS(void, jspageended, (int code), {
    // A request SDL left waiting for the player's next input (full screen, asked for by a key or a
    // click) names a window that is gone now: it is dropped, not carried out on a freed name.
    if (typeof JSEvents !== 'undefined') JSEvents.deferredCalls = [];
    // Leaving a full screen SDL asked for calls SDL back with its window's canvas name; the window
    // has been freed by now (the page leaves full screen at the end), so that call is dropped.
    if (typeof currentFullscreenStrategy !== 'undefined') currentFullscreenStrategy.canvasResizedCallback = 0;
    const page = Module['dorvelpage'];
    if (page && page.ended) page.ended(code);
    else console.log('the game ended with exit code ' + code);
});
#endif

namespace plat {

#ifdef __EMSCRIPTEN__

bool onpage() { return true; }

void pagemessage(const std::string& text) { jspagemessage(text.c_str()); }

void pagedownload(const std::string& name, const std::vector<uint8_t>& bytes) {
    jspagedownload(name.c_str(), bytes.data(), bytes.size());
}

void pagesaved() { jspagesaved(); }

void pagelevelbegins() { jspagelevelbegins(); }

void pageended(int exitcode) { jspageended(exitcode); }

#else

bool onpage() { return false; }

void pagemessage(const std::string&) {}

void pagedownload(const std::string&, const std::vector<uint8_t>&) {}

void pagesaved() {}

void pagelevelbegins() {}

void pageended(int) {}

#endif

} // namespace plat
