// Presentation through an SDL renderer: OpenGL where the machine has it, letterboxed by a plain
// nearest-neighbour stretch or, on the smooth path, an integer pre-scale with a smooth final step.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/video/colours.h"
#include "platform/video/presenter.h"
#include "platform/video/videotesting.h"

namespace plat {
struct Window;
}

namespace plat::video {

class RendererPresenter final : public Presenter {
public:
    // A renderer for frames of width × height on the window: an accelerated one where SDL has one,
    // else any. Null when none can be made.
    static std::unique_ptr<RendererPresenter> make(Window* window, int32_t width, int32_t height);
    ~RendererPresenter() override;

    bool accelerated() const { return accelerated_; }
    // The GL implementation's own name (GL_RENDERER), empty for a renderer that is not GL.
    const std::string& glrenderer() const { return glrenderer_; }
    // The smooth path needs render targets; `anyrenderer` uses it on a software renderer too (tests).
    bool cansmooth() const { return accelerated_ && targets_; }
    void setsmooth(bool on, bool anyrenderer = false) { smooth_ = on && (anyrenderer || cansmooth()); }

    PresentPath path() const override { return smooth_ ? PresentPath::smooth : PresentPath::plain; }
    void draw(const FrameView& frame, const PaletteEntries& palette, uint64_t paletteid) override;
    void show() override;
    void outputsize(int32_t& w, int32_t& h) override;
    std::vector<uint32_t> readback(int32_t& w, int32_t& h) override;
    bool setvsync(bool on) override;
    void setscale(ScaleMode mode) override { mode_ = mode; }

private:
    explicit RendererPresenter(Window* window) : window_(window) {}
    // Asks for the output's size as the window shows it, and the height SDL believes it has.
    void measure();

    struct TextureDeleter {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

    Window* window_;
    SDL_Renderer* renderer_ = nullptr;  // destroyed after the textures, in the destructor
    TexturePtr stream_;                 // the frame in 32-bit colour, frame-sized
    TexturePtr prescaled_;              // nearest-neighbour integer enlargement (render target)
    int32_t prescale_ = 0;
    int32_t outw_ = 0, outh_ = 0, sdlh_ = 0;  // measured for the last draw
    bool measured_ = false;
    int32_t width_ = 0, height_ = 0;
    bool accelerated_ = false, targets_ = false, smooth_ = false, vsync_ = false;
    ScaleMode mode_ = ScaleMode::sharp;
    std::string glrenderer_;
    ColourTable colours_;
    uint64_t paletteid_ = ~uint64_t{0};
};

} // namespace plat::video
