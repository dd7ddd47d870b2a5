/*
 * Opens the SDL window, feeds its input to the scene manager and draws the scenes into it. The
 * constructor picks a renderer and registers two engine passes: pump() empties the event queue
 * through handle(), and render() draws when something has changed. Pointer positions go through
 * windowToCanvas(), which undoes the view that SceneRenderer::fit() gives for the output size.
 * mustDraw_, set by window events, forces a frame even when the scene's signature is unchanged. If
 * the window or the renderer cannot be made, the constructor returns early and no passes are
 * registered.
 */
#include "platform/sdl/desktop_window.h"

#include "platform/log.h"

#include <string>

#include <SDL2/SDL_image.h>

namespace zorvex::sdl {

bool displayAvailable() {
    // SDL counts subsystem starts, so this probe and its matching quit leave video running if it
    // was already in use.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL falls back to window-less drivers when there is no display: those do not count.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    const bool ok = !name.empty() && name != "dummy" && name != "offscreen" && name != "evdev" && SDL_GetNumVideoDisplays() > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

// Returns the OpenGL renderer's name when it is a known CPU rasteriser, and an empty string in all
// other cases, including when it cannot tell.
std::string softwareRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    const std::string name = info.name;
    // A prefix test, so "opengles2" passes as well as "opengl". Other backends have no GL string
    // to ask for.
    if (name.rfind("opengl", 0) != 0) return {};
    // The renderer's context is current right after it was made.
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so the program need not link to OpenGL itself.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    // The value of GL_RENDERER.
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = getString(kGlRenderer);
    if (!text) return {};
    const std::string gl = reinterpret_cast<const char*>(text);
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (gl.find(cpu) != std::string::npos) return gl;
    return {};
}

DesktopWindow::DesktopWindow(Engine& engine, scene::SceneManager& scenes, WindowOptions options) : engine_(engine), scenes_(scenes) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("no display: ") + SDL_GetError());
        return;
    }
    // Tells the destructor that there is a subsystem start to balance.
    videoInit_ = true;
    if (const char* driver = SDL_GetCurrentVideoDriver()) Log::log(std::string("video driver: ") + driver);
    // Set before any texture exists, because SDL reads this hint when a texture is created; "1"
    // asks for linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches, not as a second pointer
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::error(std::string("cannot open a window: ") + SDL_GetError());
        return;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    // SDL_RENDER_DRIVER, when set, picks the renderer and is kept.
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    // Asked only when the renderer was SDL's own choice.
    const std::string rasteriser = renderer_ && !chosen ? softwareRasteriser(renderer_) : std::string();
    if (!rasteriser.empty()) {
        // OpenGL drawn by the CPU costs more than SDL's own software renderer (its worker threads
        // and shader compiler), for the same picture.
        SDL_DestroyRenderer(renderer_);
        // The window's own pixels go to the display as they are, not through OpenGL again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // A window takes one renderer at a time, so the first is destroyed before this call. If
        // the software one fails, the accelerated one is made again.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) Log::log("OpenGL runs on the CPU (" + rasteriser + "): the window draws with the software renderer");
        else renderer_ = SDL_CreateRenderer(window_, -1, flags);
    }
    // The last resort when no accelerated renderer could be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (SDL_RendererInfo info{}; renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0)
        Log::log(std::string("renderer: ") + info.name);
    if (!renderer_) {
        Log::error(std::string("cannot create a renderer: ") + SDL_GetError());
        return;
    }
    drawer_ = std::make_unique<SceneRenderer>(renderer_);
    if (SDL_RendererInfo info{}; SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::string(info.name) == "software")
        drawer_->wholePixels = true;
    // Frames at the display's rate; the loop sleeps the rest (and wakes early on input).
    SDL_DisplayMode mode;
    // SDL reports a rate of 0 when it is unknown; the engine's own target then stays.
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
        engine_.setTargetFrameRate(mode.refresh_rate);
    // With a null event pointer SDL only waits and leaves the event queued, so pump() still
    // receives it. Whole milliseconds are used: 0.0166 s waits 16 ms.
    engine_.setIdleWait([](double seconds) {
        if (seconds > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(seconds * 1000));
    });
    inputPass_ = engine_.addPass(Phase::Input, [this](double) { pump(); }, -100);
    renderPass_ = engine_.addPass(Phase::Render, [this](double) { render(); });
    // SDL can start with text input on. pump() switches it only when focus changes, so it has to
    // begin switched off.
    SDL_StopTextInput();
}

DesktopWindow::~DesktopWindow() {
    // The passes and the idle wait call into this window and SDL, so they are dropped first. The
    // drawer goes before the renderer it was built on, and the renderer before its window.
    inputPass_.reset();
    renderPass_.reset();
    engine_.setIdleWait(nullptr);
    drawer_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Gives 0 when there is no window, as height() does.
int SdlWindowShape::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlWindowShape::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    return h;
}

// Goes from window units to output pixels, which differ on high-density displays, then removes the
// view's offset and scale and flips y. With a 540 x 960 window, a 1080 x 1920 output, scale 1 and
// no offset, (270, 240) becomes pixel (540, 480) and then canvas point (540, 1440).
scene::Vec2 DesktopWindow::windowToCanvas(float x, float y) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SceneRenderer::View v = SceneRenderer::fit(ow, oh);
    // The lower bound of 1 avoids dividing by a zero window size.
    const float px = x * static_cast<float>(ow) / static_cast<float>(std::max(1, ww));
    const float py = y * static_cast<float>(oh) / static_cast<float>(std::max(1, wh));
    return {(px - v.offsetX) / v.scale, scene::kReferenceHeight - (py - v.offsetY) / v.scale};
}

void DesktopWindow::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            engine_.quit();
            break;
        case SDL_WINDOWEVENT:
        case SDL_RENDER_TARGETS_RESET:  // the kept picture is gone
            mustDraw_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes up from touches are dropped, since the finger cases
            // below already deliver them.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                scenes_.pointerDown(windowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                scenes_.pointerUp(windowToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                scenes_.pointerMove(windowToCanvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            // Finger positions arrive as fractions of the window, so they are scaled to window
            // units first: 0.5 across a 540 wide window is 270.
            const scene::Vec2 p = windowToCanvas(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            // The low 16 bits plus one keep the id positive, from 1 to 65536.
            const int id = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
            if (e.type == SDL_FINGERDOWN) scenes_.pointerDown(p, id);
            else if (e.type == SDL_FINGERUP) scenes_.pointerUp(p, id);
            else scenes_.pointerMove(p, id);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            // One notch moves a list by about a row; wheel up shows what is above.
            const float k = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            // One notch up (preciseY = 1) scrolls by -90 in y, or by +90 when the direction is
            // flipped. Precise values keep the fractions of smooth wheels: 0.5 gives 45.
            scenes_.scroll(windowToCanvas(static_cast<float>(x), static_cast<float>(y)),
                           {k * e.wheel.preciseX * 90.f, -k * e.wheel.preciseY * 90.f});
            break;
        }
        case SDL_TEXTINPUT:
            scenes_.textInput(e.text.text);
            break;
        case SDL_KEYDOWN:
            // Only editing and navigation keys are handled here; typed characters arrive as
            // SDL_TEXTINPUT.
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK: scenes_.keyDown(scene::Key::Back); break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: scenes_.keyDown(scene::Key::Return); break;
                case SDLK_BACKSPACE: scenes_.keyDown(scene::Key::Backspace); break;
                case SDLK_TAB: scenes_.keyDown(scene::Key::Tab); break;
                case SDLK_DELETE: scenes_.keyDown(scene::Key::Delete); break;
                default: break;
            }
            break;
        default:
            break;
    }
}

void DesktopWindow::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // The platform's text entry (and on phones the keyboard) is on while a field has focus.
    const bool want = scenes_.focusedField() != nullptr;
    if (want != textInput_) {
        textInput_ = want;
        if (want) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

void DesktopWindow::render() {
    if (!drawer_) return;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // Refreshed on each pass, so it follows a resize.
    scenes_.pixelsPerUnit = SceneRenderer::fit(outW, outH).scale;
    // An idle screen is not drawn again: the loop then only sleeps between frames.
    const std::vector<scene::DrawItem> items = scenes_.drawList();
    const std::uint64_t sig = SceneRenderer::signature(scenes_, items);
    // A frame is skipped only if the picture is the same, no redraw was forced and no capture is
    // waiting. The present call is skipped with it.
    if (sig == shown_ && !mustDraw_ && capture_.empty()) return;
    shown_ = sig;
    ++framesDrawn_;
    // Only what changed is painted again; the rest of the picture is kept in the renderer's layer.
    drawer_->drawChanges(scenes_, items, mustDraw_);
    // Cleared only after drawChanges() has received it.
    mustDraw_ = false;
    if (!capture_.empty()) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
            // Read before SDL_RenderPresent, after which the back buffer's contents are no longer
            // defined. The surface has the same size and pixel format as the read asks for.
            if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
                IMG_SavePNG(s, capture_.c_str()) == 0) {
                captured_ = true;
                Log::log("window captured to " + capture_);
            } else {
                Log::error("window capture failed: " + std::string(SDL_GetError()));
            }
            SDL_FreeSurface(s);
        }
        // Cleared whether or not the capture worked, so one request makes one attempt and idle
        // frames can be skipped again.
        capture_.clear();
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace zorvex::sdl
