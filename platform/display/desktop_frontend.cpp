// The desktop build's front end: the SDL2 window of desktop.h.
#include <cstdlib>

#include "platform/display/desktop.h"
#include "platform/display/frontend.h"

namespace emu::display {

namespace {

class DesktopFrontEnd final : public FrontEnd {
public:
    explicit DesktopFrontEnd(std::unique_ptr<DesktopWindow> window) : window_(std::move(window)) {}
    void present() override { window_->present(); }
    bool next(InputEvent& event, bool wait) override
    {
        if (wait) {
            window_->present();
        }
        return window_->next(event, wait);
    }
    bool openSecondScreen(const std::string& title, int width, int height, std::function<bool(Framebuffer&)> refresh,
                          std::string& error) override
    {
        return window_->openSecondScreen(title, width, height, std::move(refresh), error);
    }
    void setIcon(const HostIcon& icon) override { window_->setIcon(icon); }
    void requestFullScreenToggle() override { window_->requestFullScreenToggle(); }
    void requestSecondScreen() override { window_->requestSecondScreen(); }

private:
    std::unique_ptr<DesktopWindow> window_;
};

}  // namespace

std::unique_ptr<FrontEnd> OpenFrontEnd(const FrontEndOptions& options, std::string& error)
{
    if (!options.input) {
        error = "the desktop window does not show scripted sessions";
        return nullptr;
    }
    // Only displays a person can see: without one SDL would fall back to its off-screen driver,
    // and the program would wait for input that can never come. A driver the user names in
    // SDL_VIDEODRIVER is taken as it is.
    setenv("SDL_VIDEODRIVER", "x11,wayland,kmsdrm", 0);
    DesktopOptions desktop;
    desktop.title = options.title;
    desktop.scale = options.scale;
    std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(desktop, error);
    if (!window) {
        return nullptr;
    }
    return std::make_unique<DesktopFrontEnd>(std::move(window));
}

bool FrontEndShowsScriptedSessions() { return false; }

}  // namespace emu::display
