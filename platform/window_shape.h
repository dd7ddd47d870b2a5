#pragma once
// The shape of the window the game is shown in, for layouts that follow it: a window wider than
// tall (a desktop monitor) gets the wide layout, with the portrait screens side by side. The
// desktop window reports its size as it changes; headless play reports the size it is given
// (portrait unless told otherwise), so the wide layout can be played and seen without a display.
#include <memory>

namespace zorvex {

class WindowShape {
public:
    virtual ~WindowShape() = default;
    // The window's size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    bool wide() const { return width() > height(); }

    static WindowShape& current();
    static std::shared_ptr<WindowShape> install(std::shared_ptr<WindowShape> shape);
};

// A window of a given size: headless play (540 x 960 unless set) and tests.
class FixedWindowShape : public WindowShape {
public:
    FixedWindowShape() = default;
    FixedWindowShape(int w, int h) : width_(w), height_(h) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int w, int h) {
        width_ = w;
        height_ = h;
    }

private:
    int width_ = 540;
    int height_ = 960;
};

}  // namespace zorvex
