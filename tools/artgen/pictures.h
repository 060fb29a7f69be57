// Every picture of the game: sizes, colours shared between pictures, and the routines that draw them.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace art {

// Where the game puts things, in screen pixels.
constexpr int screen_w = 640, screen_h = 480;
constexpr int ground_y = 380;     // the riding line that riders and obstacles stand on
constexpr int track_top = 360;    // the track picture is drawn from here down
constexpr int track_h = 120;
constexpr int track_surface = ground_y - track_top;  // row of the riding line inside the track picture

// Riders and obstacles: picture sizes that put their lowest pixels on the riding line from the
// centre the game draws them at.
constexpr int rider_h = 200;        // centred at y 280
constexpr int plovex_h = 240;       // centred at y 260
constexpr int yorv_w = 150, zalik_w = 130, wezz_w = 160, plovex_w = 150;
constexpr int vrell_w = 112, vrell_h = 100;      // centred at y 330
constexpr int fan_w = 120, fan_h = 140;          // centred at y 310
constexpr int quorbin_w = 130, quorbin_h = 180;  // centred at y 290
constexpr int remains_h = 60;                    // squashed quorbin and trash, resting centred at y 350
constexpr int trash_w = 176, trash_h = 260;      // centred at y 250
constexpr int pizza_w = 50, pizza_h = 50;
constexpr int button_w = 220, button_h = 64;
constexpr int damage_w = 144, damage_h = 26;     // width a multiple of 12
constexpr int progress_w = 160, progress_h = 26;
constexpr int cursor_w = 34, cursor_h = 64;      // hot spot at (4, 32)

// The night-time colours the pictures share.
namespace ink {
constexpr colour outline = hex(0x140A24);
constexpr colour night = hex(0x0B0820);
constexpr colour sky_top = hex(0x0A0626);
constexpr colour sky_low = hex(0x3A1C5C);
constexpr colour neon_pink = hex(0xFF3FA4);
constexpr colour neon_cyan = hex(0x3FF2FF);
constexpr colour neon_yellow = hex(0xFFE14A);
constexpr colour window_warm = hex(0xFFC860);
constexpr colour skin = hex(0xF2B88A);
constexpr colour skin_dark = hex(0xB8734A);
constexpr colour white = hex(0xFFFFFF);
} // namespace ink

enum class rider { yorv, zalik, wezz, plovex };

// Pose 1–2 riding, 3–4 pushing forward, 5 braking, 6 jumping.
canvas draw_rider(rider who, int pose);

canvas draw_vrell(int frame);    // 1–2
canvas draw_fan(int frame);      // 1–3
canvas draw_quorbin(int frame);  // 1–3 idle, 4 being squashed, 5 remains
canvas draw_trash(int frame);    // 1–4 opening and throwing, 5 squashed, 6 remains
canvas draw_pizza(int frame);    // 1–4 spinning

canvas draw_wall();
canvas draw_grate();
canvas draw_rooftops();
canvas draw_track();

canvas draw_vexlor();
canvas draw_title(bool lit);
canvas draw_choice_screen();
canvas draw_quit_screen();
canvas draw_crash_screen();
canvas draw_win_screen();
canvas draw_level_card(int level);

enum class button { quit, confirm, cancel };
canvas draw_button(button which, bool lit);
canvas draw_question();
canvas draw_damage_bar();
canvas draw_progress_bar();
canvas draw_cursor();

// One picture of the game with how it is written out.
struct picture {
    std::string name;  // member name, e.g. "yorv1.pcx"
    canvas art;
    bool keyed;        // colour 0 is transparent around the drawing
    double dither;     // strength of the ordered dither
    bool extras;       // belongs to the optional archive
};

// Every picture drawn on the shared game palette, in the order the archives list them.
std::vector<picture> game_pictures();
// The intro and the two title pictures, each of which gets its own palette.
std::vector<picture> own_palette_pictures();

} // namespace art
