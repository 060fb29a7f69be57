// The list of every picture member and which routine draws it.
#include <string>

#include "pictures.h"

namespace art {
namespace {

// Draws the pictures and lists them with their file names, colour-key flags and dither strengths.
// main fits one shared palette to the whole first list before it writes any of it, while pictures
// of the second list get a palette apiece. An entry is drawn as it is added, so a finished list
// holds every canvas in memory. List order carries through to the contact sheets, and
// write_gallery looks some entries up by name and throws if one is gone.
void add(std::vector<picture>& out, std::string name, canvas art, bool keyed, double dither, bool extras = false) {
    out.push_back({std::move(name), std::move(art), keyed, dither, extras});
}

} // namespace

std::vector<picture> game_pictures() {
    std::vector<picture> out;
    constexpr double screen = 10, sprite = 6;
    add(out, "chback.pcx", draw_choice_screen(), false, screen);
    add(out, "quitback.pcx", draw_quit_screen(), false, screen);
    add(out, "crash.pcx", draw_crash_screen(), false, screen);
    add(out, "win.pcx", draw_win_screen(), false, screen);
    for (int n = 1; n <= 3; ++n)
        add(out, "level" + std::to_string(n) + ".pcx", draw_level_card(n), false, screen);
    add(out, "wall.pcx", draw_wall(), false, screen);
    add(out, "grate.pcx", draw_grate(), false, screen);
    add(out, "back3.pcx", draw_rooftops(), false, screen);
    // Keyed although it is a wide picture: the scenery has to show through colour 0 above and
    // around the track.
    add(out, "track.pcx", draw_track(), true, screen);
    const struct {
        const char* stem;
        rider who;
    } riders[] = {{"yorv", rider::yorv}, {"zalik", rider::zalik}, {"wezz", rider::wezz}};
    for (const auto& r : riders)
        for (int n = 1; n <= 6; ++n)
            add(out, r.stem + std::to_string(n) + ".pcx", draw_rider(r.who, n), true, sprite);
    for (int n = 1; n <= 2; ++n)
        add(out, "vrell" + std::to_string(n) + ".pcx", draw_vrell(n), true, sprite);
    for (int n = 1; n <= 3; ++n)
        add(out, "fan" + std::to_string(n) + ".pcx", draw_fan(n), true, sprite);
    for (int n = 1; n <= 5; ++n)
        add(out, "quorbin" + std::to_string(n) + ".pcx", draw_quorbin(n), true, sprite);
    for (int n = 1; n <= 6; ++n)
        add(out, "trash" + std::to_string(n) + ".pcx", draw_trash(n), true, sprite);
    for (int n = 1; n <= 4; ++n)
        add(out, "papa" + std::to_string(n) + ".pcx", draw_pizza(n), true, sprite);
    // The flag picks the button's state: false gives the plain picture, true the one shown while
    // the pointer is on it.
    add(out, "quit1.pcx", draw_button(button::quit, false), true, sprite);
    add(out, "quit2.pcx", draw_button(button::quit, true), true, sprite);
    add(out, "god1.pcx", draw_button(button::confirm, false), true, sprite);
    add(out, "god2.pcx", draw_button(button::confirm, true), true, sprite);
    add(out, "sorry1.pcx", draw_button(button::cancel, false), true, sprite);
    add(out, "sorry2.pcx", draw_button(button::cancel, true), true, sprite);
    add(out, "rlyquit.pcx", draw_question(), true, sprite);
    add(out, "damage.pcx", draw_damage_bar(), false, sprite);
    add(out, "progress.pcx", draw_progress_bar(), false, sprite);
    add(out, "cursor1.pcx", draw_cursor(), true, 0);
    // The extras flag moves these to the second contact sheet, but they still count towards the
    // shared palette, so changing them can shift the colours of the other pictures.
    for (int n = 1; n <= 6; ++n)
        add(out, "plovex" + std::to_string(n) + ".pcx", draw_rider(rider::plovex, n), true, sprite, true);
    return out;
}

std::vector<picture> own_palette_pictures() {
    std::vector<picture> out;
    add(out, "Vexlor.pcx", draw_vexlor(), false, 8);
    add(out, "title.pcx", draw_title(true), false, 8);
    add(out, "title2.pcx", draw_title(false), false, 8);
    return out;
}

} // namespace art
