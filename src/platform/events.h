// Notifications that platform services send to the window thread's message loop.
#pragma once

namespace plat {

// Queues a media-player notification; the message loop hands it to the window's MediaPlayerNotify.
// Safe to call from any thread.
void postmedianotify();

} // namespace plat
