// audiochart: plays the generated effects and tunes through the game's own audio path, prints their
// loudness figures and draws "loudness-chart.png": every effect's and every tune's loudness over time.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audiogen/effects.h"
#include "audiogen/loudness.h"
#include "audiogen/mixcheck.h"
#include "audiogen/render.h"
#include "canvas.h"

namespace fs = std::filesystem;
using audiogen::stereo;

namespace {

// A file that cannot be opened gives an empty vector and no error here; main tests what the
// decoders make of the bytes. Binary mode keeps the bytes unchanged on platforms that translate
// line ends.
std::vector<uint8_t> readfile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How an effect stands over one tune, three ways: its loudest 300 ms as heard centred (the measure
// the effects are scaled by), its whole length centred, and its whole length in play through the
// game's pan, with what the device's mix makes of the sum before its limiter.
struct overtune {
    audiogen::mixcheck::spread loudest, whole;
    audiogen::mixcheck::spread atdefault;   // in play at the rider's starting x (150)
    // These start far above any expected lead, so the first position judged replaces them when
    // main takes the minimum.
    double inplaymedian = 99, inplayworst = 99;  // the lowest over every in-play position
    // The shares are fractions from 0 to 1 and are multiplied by 100 only when printed. They are
    // gathered with std::max, hence the low starting values.
    double rawshare = 0, limitshare = 0, overdb = -99;  // the highest over every in-play position
};

// Filled in two passes by main: the first sets the sound, its loudness and the centred curve, the
// second adds playcurve and over, which needs the tunes to be rendered already.
struct effectinfo {
    std::string name;
    audiogen::heardfrom from = audiogen::heardfrom::menu;
    stereo sound;
    double target = 0;        // the role's loudness target, as heard centred
    double loudness = 0, at = 0;
    std::vector<double> curve, playcurve; // loudness of 100 ms windows every 10 ms: centred, in play at x = 150
    std::vector<overtune> over;  // one per charted tune
};

struct tuneinfo {
    std::string name;
    // The bar length is the loop length divided by the number of bars, so it is exact only when
    // all bars last equally long.
    double loopseconds = 0, barseconds = 0;
    stereo sound;              // the loop and 12 s more
    double integrated = 0, dip = 0;
    audiogen::mixcheck::seam seam;
    audiogen::groove groove;
    std::vector<double> shortterm, momentary;  // 3 s and 400 ms windows every 100 ms
};

// The same step is used to compute the tune curves in main and to place them in draw; two
// different values would stretch or squeeze the curves against the time axis.
constexpr double curvehop = 0.1;

// A plot frame with a loudness axis from `low` to `high` LUFS and a time axis of `seconds`.
struct frame {
    double x, y, w, h, seconds, low, high;
    // Time is not clamped, so a value beyond `seconds` lands outside the frame; trace has to stop
    // by itself.
    double px(double t) const { return x + w * t / seconds; }
    // Loudness is clamped, so near silence runs along the bottom edge instead of leaving the plot.
    // With y = 110, h = 190 and a range of -50 to 0, -25 maps to 205 and -80 to 300, the same as
    // -50.
    double py(double l) const { return y + h * (1 - (std::clamp(l, low, high) - low) / (high - low)); }
};

// Here y is the baseline, not the top of the letters. The font and colour stay set on the context
// afterwards, so callers set their own colour before drawing lines again.
void text(cairo_t* cr, double x, double y, const std::string& s, double size = 12, art::colour c = art::hex(0xE8E8F0)) {
    art::use_font(cr, art::font::bold, size);
    art::set(cr, c);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// The panel background is painted here, so axes must run before level and trace on the same frame
// or it would cover them.
void axes(cairo_t* cr, const frame& f, double tickseconds) {
    art::set(cr, art::hex(0x1C1C2A));
    cairo_rectangle(cr, f.x, f.y, f.w, f.h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    // The first grid line is the lowest multiple of 10 inside the range: a low of -45 gives
    // ceil(-4.5) * 10 = -40, while -50 stays -50.
    for (double l = std::ceil(f.low / 10) * 10; l <= f.high; l += 10) {
        // The colour is set again on each turn because the label drawn at the end of the previous
        // one has changed it.
        art::set(cr, art::hex(0x3A3A50));
        cairo_move_to(cr, f.x, f.py(l));
        cairo_line_to(cr, f.x + f.w, f.py(l));
        cairo_stroke(cr);
        text(cr, f.x - 30, f.py(l) + 4, std::to_string(static_cast<int>(l)), 10, art::hex(0x9090A8));
    }
    // The small tolerance keeps the last tick when the added-up steps land a hair past the end of
    // the axis.
    for (double t = 0; t <= f.seconds + 1e-9; t += tickseconds) {
        art::set(cr, art::hex(0x3A3A50));
        cairo_move_to(cr, f.px(t), f.y);
        cairo_line_to(cr, f.px(t), f.y + f.h);
        cairo_stroke(cr);
        char label[16];
        // Ticks closer than a second need a decimal: without it 0.2 and 0.4 would both read 0.
        std::snprintf(label, sizeof label, tickseconds < 1 ? "%.1f" : "%.0f", t);
        text(cr, f.px(t) - 8, f.y + f.h + 13, label, 10, art::hex(0x9090A8));
    }
}

// Value i is placed at offset + hop * i seconds, so hop must be the one the curve was computed
// with. An empty curve leaves an empty path and draws nothing.
void trace(cairo_t* cr, const frame& f, const std::vector<double>& values, double hop, double offset,
           art::colour c, double width) {
    art::set(cr, c);
    cairo_set_line_width(cr, width);
    bool started = false;
    for (size_t i = 0; i < values.size(); ++i) {
        const double t = offset + hop * static_cast<double>(i);
        if (t > f.seconds)
            break;
        if (!started)
            cairo_move_to(cr, f.px(t), f.py(values[i]));
        else
            cairo_line_to(cr, f.px(t), f.py(values[i]));
        started = true;
    }
    cairo_stroke(cr);
}

void level(cairo_t* cr, const frame& f, double l, art::colour c, bool dashed) {
    art::set(cr, c);
    cairo_set_line_width(cr, 1.5);
    const double dash[] = {6, 4};
    // A dash count of 0 means a solid line, so one call serves both styles.
    cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
    cairo_move_to(cr, f.x, f.py(l));
    cairo_line_to(cr, f.x + f.w, f.py(l));
    cairo_stroke(cr);
    // The dash pattern is part of the context's state; left on, it would break up the curves that
    // trace strokes next.
    cairo_set_dash(cr, dash, 0, 0);
}

void draw(const std::string& path, const std::vector<effectinfo>& effects, const std::vector<tuneinfo>& tunes) {
    // `figures` is the height of the band for the numbers under the effect plots. A block per tune
    // takes 76 pixels from y = 336, so a third tune would still end at 544, above the first row's
    // title at 570, but a fourth would run into it.
    constexpr int width = 1400, pad = 44, figures = 190;
    // With two tunes this comes to 120 + 250 + 190 + 500 + 40 = 1100 pixels; with none the effects
    // still get their 600.
    const int height = 120 + 250 + figures + static_cast<int>(tunes.size()) * 250 + 40;
    art::canvas c(width, height);
    cairo_t* cr = c.cr();
    art::set(cr, art::hex(0x10101A));
    cairo_paint(cr);
    text(cr, pad, 34, "Loudness of the game's sounds, as the device plays them (K-weighted, LUFS)", 18);
    text(cr, pad, 58,
         "Effects: 100 ms loudness, centred; dashed: the role's target over the loudest 300 ms. "
         "Tunes: 3 s (bright) and 400 ms (dim) loudness; dashed: integrated; red: the restart.",
         11, art::hex(0xA8A8C0));
    // Effects side by side.
    const double ew = (width - 2.0 * pad - (static_cast<double>(effects.size()) - 1) * 44) / static_cast<double>(effects.size());
    for (size_t i = 0; i < effects.size(); ++i) {
        const effectinfo& e = effects[i];
        // The plots share the width left after the 44 pixel gaps. Four effects give (1400 - 88 -
        // 132) / 4 = 295 each, the last ending at 1356, one pad from the right. The axis covers
        // one second, and trace cuts off whatever is longer.
        const frame f{pad + static_cast<double>(i) * (ew + 44), 110, ew, 190, 1.0, -50, 0};
        axes(cr, f, 0.2);
        for (const tuneinfo& t : tunes)
            level(cr, f, t.integrated, art::hex(0x5A8A5A), false);
        level(cr, f, e.target, art::hex(0xF0C040), true);
        trace(cr, f, e.curve, 0.01, 0, art::hex(0x60C8FF), 2);
        if (!e.playcurve.empty())
            trace(cr, f, e.playcurve, 0.01, 0, art::hex(0xFF9050), 1.5);
        char label[96];
        std::snprintf(label, sizeof label, "%s  %.1f LUFS (target %.1f)", e.name.c_str(), e.loudness, e.target);
        text(cr, f.x, f.y - 10, label, 11);
        // The figures over each tune: today's measure beside the whole-length and in-play ones.
        double y = f.y + f.h + 36;
        // Entry k of `over` belongs to tune k only because main fills it in the order of `tunes`.
        // The second bound keeps the name lookup in range.
        for (size_t k = 0; k < e.over.size() && k < tunes.size(); ++k) {
            const overtune& o = e.over[k];
            char line[128];
            text(cr, f.x, y, "over " + tunes[k].name, 10, art::hex(0x7AAA7A));
            std::snprintf(line, sizeof line, "loudest 300 ms %+5.1f dB   whole %+5.1f", o.loudest.median, o.whole.median);
            text(cr, f.x, y + 14, line, 10, art::hex(0xA8C8E8));
            std::snprintf(line, sizeof line, "in play %+5.1f at x=150, lowest %+5.1f", o.atdefault.median, o.inplaymedian);
            text(cr, f.x, y + 28, line, 10, art::hex(0xFFB080));
            std::snprintf(line, sizeof line, "in play at the worst start %+5.1f", o.inplayworst);
            text(cr, f.x, y + 42, line, 10, art::hex(0xFFB080));
            std::snprintf(line, sizeof line, "raw overs %4.1f %%  limiter %4.1f %%", 100 * o.rawshare, 100 * o.limitshare);
            text(cr, f.x, y + 56, line, 10, art::hex(0xE8A0A0));
            y += 76;
        }
    }
    text(cr, pad, 72,
         "Green: the tunes' integrated loudness; orange: the effect in play (rider at x = 150). Figures: dB over the music, "
         "median of the start points; whole = the whole effect; in play = whole effect through the game's pan, x = 100-300;",
         10, art::hex(0x7AAA7A));
    text(cr, pad, 85,
         "overs: share of start points at which music + effect pass full scale before the limiter, and its ceiling "
         "(the limiter acts).",
         10, art::hex(0x7AAA7A));
    // One row per tune.
    for (size_t i = 0; i < tunes.size(); ++i) {
        const tuneinfo& t = tunes[i];
        // The 12 s must match the extra length main renders after the loop, or the axis and the
        // curves would end at different times.
        const double seconds = t.loopseconds + 12;
        const frame f{pad, 390 + figures + 250.0 * static_cast<double>(i), width - 2.0 * pad, 190, seconds, -50, -5};
        axes(cr, f, 10);
        // The restart mark is drawn before the curves so that they stay visible where they cross
        // it.
        art::set(cr, art::hex(0xE04040));
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, f.px(t.loopseconds), f.y);
        cairo_line_to(cr, f.px(t.loopseconds), f.y + f.h);
        cairo_stroke(cr);
        level(cr, f, t.integrated, art::hex(0xF0C040), true);
        // The offsets 0.2 and 1.5 are half of the 400 ms and 3 s windows, which puts each value at
        // the middle of its window, not its start. The dim curve goes first so the bright one lies
        // on top.
        trace(cr, f, t.momentary, curvehop, 0.2, art::hex(0x4A6A8A), 1);
        trace(cr, f, t.shortterm, curvehop, 1.5, art::hex(0x60C8FF), 2.5);
        char label[256];
        std::snprintf(label, sizeof label,
                      "%s  loop %.1f s, integrated %.1f LUFS, dip at the restart %.1f LU (400 ms: %.1f LU, an "
                      "ordinary bar line %.1f LU); notes off the sixteenth grid %.0f %%, bars repeated %d of %d",
                      t.name.c_str(), t.loopseconds, t.integrated, t.dip, t.seam.restart, t.seam.barline,
                      100 * t.groove.offgrid, t.groove.repeatedbars, t.groove.bars);
        text(cr, f.x, f.y - 10, label, 12);
    }
    // Cairo reports a failed write only through this status; the exception turns it into a message
    // and exit code 1 in main.
    if (cairo_surface_write_to_png(c.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

// Effects are measured first, then tunes, then every effect against every charted tune, and the
// picture is drawn last from the collected figures. Exit codes are 2 for wrong arguments, 1 for a
// failure and 0 for success.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--parts") != 0)) {
        std::fprintf(stderr, "usage: audiochart ASSETDIR GALLERYDIR [--parts]\n");
        return 2;
    }
    try {
        const fs::path assets = argv[1], gallery = argv[2];
        const bool parts = argc == 4;
        // Nothing names this object again, but it stays alive through draw, where the text is set
        // in the artgen fonts.
        art::fontbook fonts;
        audiogen::rendersession session;
        if (!session.ok())
            throw std::runtime_error(session.error());

        std::vector<effectinfo> effects;
        for (const audiogen::effectrole& r : audiogen::effectroles) {
            effectinfo e;
            e.name = r.name;
            e.target = r.target;
            auto s = session.effect(readfile(assets / r.name));
            if (!s)
                throw std::runtime_error(r.name + std::string(": ") + session.error());
            e.sound = *s;
            e.from = r.from;
            e.loudness = audiogen::mixcheck::effectloudness(e.sound, &e.at);
            // The 0.01 s step is repeated where draw traces this curve, so change both together.
            e.curve = audiogen::loudness::powerwindows(audiogen::mixcheck::power(e.sound), e.sound.rate).curve(0.1, 0.01);
            effects.push_back(std::move(e));
        }

        std::vector<tuneinfo> tunes;
        // A file that does not parse as MIDI with usable timing ends the run, while a tune that
        // merely cannot be rendered is left out.
        for (const char* name : {"mid.mid", "glimmet.mid"}) {
            tuneinfo t;
            t.name = name;
            const auto midi = readfile(assets / name);
            const auto length = audiogen::midiseconds(midi);
            if (!length)
                throw std::runtime_error(std::string(name) + " is not a MIDI file");
            t.loopseconds = *length;
            const auto groove = audiogen::grooveof(midi);
            if (!groove)
                throw std::runtime_error(std::string(name) + " has no tick-based timing");
            t.groove = *groove;
            t.barseconds = t.loopseconds / t.groove.bars;
            std::printf("%s: %.0f %% of the notes off the sixteenth grid; %d of %d bars repeat another exactly "
                        "(velocity aside), %d once starts are rounded to the grid\n",
                        name, 100 * t.groove.offgrid, t.groove.repeatedbars, t.groove.bars, t.groove.repeatedongrid);
            // Rendering 12 s past the loop takes in the restart, so the 3 s windows that straddle
            // it can be measured and drawn.
            auto s = session.music(midi, t.loopseconds + 12);
            if (!s) {
                // Without a soundfont or MIDI support the chart still shows the effects.
                std::fprintf(stderr, "audiochart: %s not charted: %s\n", name, session.error().c_str());
                // Skipping before the push keeps the tune out of the chart and out of every
                // comparison below, so `over` and `tunes` stay the same length.
                continue;
            }
            t.sound = std::move(*s);
            const audiogen::loudness::powerwindows w(audiogen::mixcheck::power(t.sound), t.sound.rate);
            // Only the frames of one loop count, so the opening heard again in the extra 12 s is
            // not weighed twice. A loop of 10.5 s at 44100 Hz ends at frame 463050.
            t.integrated = w.integrated(0, std::lround(t.loopseconds * t.sound.rate));
            t.dip = audiogen::mixcheck::restartdip(t.sound, t.loopseconds);
            t.seam = audiogen::mixcheck::seamdip(t.sound, t.loopseconds, t.barseconds);
            t.shortterm = w.curve(3.0, curvehop);
            t.momentary = w.curve(0.4, curvehop);
            std::printf("%s: %.1f s, integrated %.1f LUFS, peak %.1f dBFS, dip at the restart %.1f LU; "
                        "400 ms dip at the restart %.1f LU, at an ordinary bar line %.1f LU\n",
                        name, t.loopseconds, t.integrated, audiogen::mixcheck::peakdb(t.sound), t.dip, t.seam.restart,
                        t.seam.barline);
            if (!audiogen::mixcheck::musicunlimited(t.sound))
                std::printf("    (the music alone reaches the limiter: the overs below are understated)\n");
            if (parts) {
                for (const audiogen::trackpart& p : audiogen::partsof(midi)) {
                    // A part without channels has no notes to keep, so there is nothing to render
                    // on its own.
                    if (p.channels == 0)
                        continue;
                    // The solo is exactly one loop long, so its integrated loudness covers the
                    // same span as the mix's. A failure here is fatal, unlike above, since this
                    // session has just rendered the whole tune.
                    auto solo = session.music(audiogen::keepchannels(midi, p.channels), t.loopseconds);
                    if (!solo)
                        throw std::runtime_error(p.name + ": " + session.error());
                    const double l = audiogen::loudness::powerwindows(audiogen::mixcheck::power(*solo), solo->rate).integrated();
                    // The difference is the part's loudness relative to the full tune: -20 LUFS in
                    // a mix of -14 prints as -6 LU.
                    std::printf("    part %-12s %6.1f LU against the mix\n", p.name.c_str(), l - t.integrated);
                }
            }
            tunes.push_back(std::move(t));
        }

        // This needs a second pass because the comparisons want every tune finished, and the tunes
        // are rendered after the effects.
        for (effectinfo& e : effects) {
            std::printf("%-12s loudest 300 ms %6.1f LUFS (target %6.1f), whole length %6.1f LUFS, peak %5.1f dBFS\n",
                        e.name.c_str(), e.loudness, e.target, audiogen::mixcheck::wholeloudness(e.sound),
                        audiogen::mixcheck::peakdb(e.sound));
            // The file is read again because session.played takes its bytes with a pan, while the
            // first pass kept only the centred sound.
            const auto wav = readfile(assets / e.name);
            std::vector<std::pair<audiogen::mixcheck::position, stereo>> heard;
            for (const auto& p : audiogen::mixcheck::positions(e.from)) {
                auto s = session.played(wav, p.pan);
                if (!s)
                    throw std::runtime_error(e.name + ": " + session.error());
                // Each position is rendered once and kept, so the tunes below reuse it instead of
                // playing the effect again.
                heard.emplace_back(p, std::move(*s));
            }
            // The rider starts a level at x = 150, the second position judged (the only one for a menu effect).
            const size_t start = heard.size() > 1 ? 1 : 0;
            e.playcurve = audiogen::loudness::powerwindows(audiogen::mixcheck::power(heard[start].second), heard[start].second.rate)
                              .curve(0.1, 0.01);
            // With no charted tune this loop does nothing, `over` stays empty and draw prints no
            // figures under the effect.
            for (const tuneinfo& t : tunes) {
                overtune o;
                o.loudest = audiogen::mixcheck::leads(t.sound, t.loopseconds, e.sound);
                o.whole = audiogen::mixcheck::wholeleads(t.sound, t.loopseconds, e.sound);
                std::printf("    over %-11s loudest 300 ms centred %5.1f %5.1f %5.1f dB (worst, median, best); "
                            "whole length centred %5.1f %5.1f\n",
                            t.name.c_str(), o.loudest.worst, o.loudest.median, o.loudest.best, o.whole.worst,
                            o.whole.median);
                for (size_t k = 0; k < heard.size(); ++k) {
                    const auto& [p, s] = heard[k];
                    const auto lead = audiogen::mixcheck::wholeleads(t.sound, t.loopseconds, s);
                    const auto over = audiogen::mixcheck::overloads(t.sound, t.loopseconds, s);
                    // For a menu effect `start` is 0, so the default figure comes from its single
                    // position.
                    if (k == start)
                        o.atdefault = lead;
                    // Each figure keeps its own extreme, so the lowest median and the lowest worst
                    // case may come from different positions. Medians of 4, 2 and 5 dB leave 2.
                    o.inplaymedian = std::min(o.inplaymedian, lead.median);
                    o.inplayworst = std::min(o.inplayworst, lead.worst);
                    o.rawshare = std::max(o.rawshare, over.clipshare);
                    o.limitshare = std::max(o.limitshare, over.limitshare);
                    o.overdb = std::max(o.overdb, over.overdb);
                    std::printf("        in play at x = %3d (pan %+6d): whole length %5.1f %5.1f dB (worst, median); "
                                "over full scale before the limiter at %4.1f %% of starts, limiter acts at %4.1f %%, "
                                "highest %+5.1f dBFS\n",
                                p.x, p.pan, lead.worst, lead.median, 100 * over.clipshare, 100 * over.limitshare,
                                over.overdb);
                }
                e.over.push_back(o);
            }
        }
        // Cairo does not create missing folders, so the gallery must exist before the PNG is
        // written; an existing one is left as it is.
        fs::create_directories(gallery);
        draw((gallery / "loudness-chart.png").string(), effects, tunes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "audiochart: %s\n", e.what());
        return 1;
    }
    return 0;
}
