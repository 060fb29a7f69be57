// The MIDI player that stands in for the window's media-player component: opens a standard MIDI file
// by path, plays it, reports every end of the track to the window thread, plays again when asked. In
// the browser, where there is no synthesizer, it plays the tune pre-rendered from that MIDI file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// Playing time of a standard MIDI file in seconds: the time of its last event (the latest end of
// track) under the file's tempo map. None when the bytes are not a well-formed standard MIDI file.
std::optional<double> midilength(const std::vector<uint8_t>& bytes);

// The name the web build gives the tune pre-rendered from these MIDI bytes: their 64-bit FNV-1a hash
// as 16 lower-case hexadecimal digits. The build names each OGG so, and the player in the browser
// looks the tune up so: a tune plays only for the very bytes it was rendered from.
std::string tunekey(const std::vector<uint8_t>& bytes);

// Where the browser build's pre-rendered tunes are: <folder>/<tunekey>.ogg, looped by their
// LOOPSTART/LOOPLENGTH tags at the MIDI file's own length.
inline constexpr const char* webtunefolder = "/music";

// A play shorter than this is taken as a track that ends at once: it is not started again.
inline constexpr double minplayseconds = 0.25;

// One track at a time. The synthesizer loops the track by itself, so the next pass follows the end
// without a gap whatever the window thread is doing; at every end of the track the player calls
// `notify` (from the mixing thread), and a play asked for after an end lets the next pass go on.
// A track that stops early (the synthesizer fails) or is shorter than `minplayseconds` is played
// once; asking for play after such an end does nothing unless the play lasted long enough.
class MediaPlayer {
public:
    using Notify = void (*)();
    explicit MediaPlayer(Notify notify);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Opens the file as a MIDI track whatever its name says. On failure the player stays closed and
    // `error` says why (no audio device, no soundfont, no MIDI support, missing or corrupt file; in
    // the browser, no tune pre-rendered from the file).
    // The same as `prepare` followed by `load`; a failed load lets go of the device at once.
    bool open(const std::string& path, std::string& error);
    // The two halves of `open`, so that the slow half can run off the window thread. `prepare` reads
    // and checks the file, checks the soundfont (in the browser: finds the pre-rendered tune) and takes
    // hold of the audio device (window thread).
    // `load` then builds the synthesizer and reads the soundfont into it; it may run on another
    // thread while nothing else touches this player. A failed load holds the device until close().
    bool prepare(const std::string& path, std::string& error);
    bool load(std::string& error);
    // Starts the track from its beginning when it is not sounding; does nothing while it plays.
    // False when it was asked to and could not start (see `error()`).
    bool play();
    // Stops on purpose (no notification follows) and lets go of the file and the device.
    void close();

    bool isopen() const;
    bool isplaying() const;
    double length() const { return length_; }
    // Frames mixed since the track last started, on the audio device's clock (devicerate a second);
    // read in `notify`, the frames at which that end was reported.
    uint64_t framesplayed() const;
    const std::string& error() const { return error_; }

private:
    // The mixer's loaded track, behind a type of our own: the mixer's own name for it differs
    // between its releases (a struct tag of its own before 2.8, a plain typedef after).
    struct Track;
    struct FreeTrack {
        void operator()(Track* track) const;
    };
    Notify notify_;
    std::unique_ptr<Track, FreeTrack> music_;
    std::string path_;         // the prepared file (in the browser, its pre-rendered tune)
    bool holdsdevice_ = false;  // prepared: one hold on the audio device is ours
    double length_ = 0;
    std::string error_;
};

} // namespace plat
