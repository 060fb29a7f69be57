// The web page around the game: what the platform tells the page it runs in, when the game is built
// for the browser (web/page.js is the page's side). Natively there is no page: onpage() is false and
// every other call does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Whether the game runs in a browser's page.
bool onpage();

// Shows `text` on the page as a plain message the player reads and dismisses: the page's message box.
// A page cannot stop for a modal box, and alert() would freeze the game and the page with it; the
// message joins window.dorvel.messages as well.
void pagemessage(const std::string& text);

// Offers `bytes` to the player as a download named `name` (a screenshot: the page's in-memory file
// system is gone when the tab closes, so a file meant to be kept leaves the browser this way).
void pagedownload(const std::string& name, const std::vector<uint8_t>& bytes);

// A file the game wrote has taken its name, perhaps in the persistent folder (the configuration
// folder, kept in the browser's IndexedDB): the page writes the folder back to the database. Saves
// asked for while one is under way are gathered into one more.
void pagesaved();

// The player has started riding a level: the page's help about the controls, shown before the first
// level, has done its job.
void pagelevelbegins();

// The game has ended with `exitcode`: the page shows its end screen, with a button to start again
// (a tab cannot close itself).
void pageended(int exitcode);

} // namespace plat
