// The desktop display: an SDL2 window that shows the screen, scaled by a whole number to fit
// the host, and turns the host's mouse and keyboard into input events. It is event-driven: while
// nothing happens it sleeps in SDL_WaitEvent and uses no processor. The arithmetic of placing and
// scaling is window_layout.h, shared with the other front ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/framebuffer.h"
#include "platform/display/frontend.h"
#include "platform/display/input.h"

namespace emu::display {

struct DesktopOptions {
    std::string title = "Tarvel";
    int scale = 0;  // 0: the largest whole number at which the screen fits the host's desktop
};

// The platform's virtual-key code of an SDL key code; 0 for keys it has none for.
WORD VirtualKeyFromSdl(int32_t sdlKey);

class DesktopWindow final : public InputSource {
public:
    // Opens the window for Screen(), resizable; it shows at the first present(). Nothing (and the
    // reason, from SDL_GetError) when no display can be opened.
    static std::unique_ptr<DesktopWindow> Open(const DesktopOptions& options, std::string& error);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Shows the areas of the screen that changed, and the cursor; called before every wait.
    void present();
    // The next input event. With wait, sleeps until one comes (or the idle timeout passes, when
    // one is set: then false). Window closing comes as a Quit event.
    bool next(InputEvent& event, bool wait) override;
    // -1 (the default) waits as long as it takes; USER sets a timeout while timers run.
    void setIdleTimeout(int milliseconds) { idleTimeout_ = milliseconds; }
    // The desktop picture's scale in its window now.
    int scale() const;
    // SDL's id of the desktop window (events for other windows are not input).
    uint32_t hostWindowId() const;

    // A second window (the monochrome screen), placed with the desktop window so that neither
    // covers the other (window_layout.h). Before each wait refresh(picture) is called; it draws
    // into the picture and says whether anything changed. Closing that window hides it.
    bool openSecondScreen(const std::string& title, int width, int height, std::function<bool(Framebuffer&)> refresh,
                          std::string& error);
    // The icon of both host windows.
    void setIcon(const HostIcon& icon);

    // What the host's desktop keys ask for (USER's desktop keys call these, from whichever thread
    // takes the input; the window carries them out on its own thread, at once).
    void requestFullScreenToggle();
    void requestSecondScreen();  // shows the second window again and raises it
    bool secondScreenShown() const;

    struct Impl;

private:
    explicit DesktopWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    int idleTimeout_ = -1;
};

}  // namespace emu::display
