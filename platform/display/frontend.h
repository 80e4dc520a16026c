// The front end: the display a person sees and touches. It shows the screen and the monochrome
// screen and delivers the person's mouse and keyboard as input events. The desktop build's front
// end is the SDL2 window (desktop.h); the browser build's is the page's canvases (browser/).
// Headless runs have none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/framebuffer.h"
#include "platform/display/input.h"

namespace emu::display {

// A picture for the host windows' icon: 0xAARRGGBB pixels, row by row.
struct HostIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

class FrontEnd : public InputSource {
public:
    // Shows the parts of the screen that changed, and the cursor (next() does it before it waits).
    virtual void present() = 0;
    // The monochrome screen beside the desktop: refresh(picture) draws into the picture and says
    // whether anything changed; it is called before every wait.
    virtual bool openSecondScreen(const std::string& title, int width, int height,
                                  std::function<bool(Framebuffer&)> refresh, std::string& error) = 0;
    // The icon of the host's windows (a page keeps its own).
    virtual void setIcon(const HostIcon& icon) { (void)icon; }
    // What the host's desktop keys ask for (Alt+Enter, F12), from whichever thread takes the
    // input; a front end without such windows (the page) does nothing.
    virtual void requestFullScreenToggle() {}
    virtual void requestSecondScreen() {}
    // Where the debug terminal's text goes when the front end shows it itself (a pane of the
    // page); null when it belongs to the terminal the program was started from.
    virtual std::function<void(const std::string&)> debugTerminal() { return nullptr; }
    // A front end that lets the person ask for the state dump (the page's Dump button) calls
    // `dump` on the input thread, while the system waits for input, and shows what it returns.
    // False when it has no way to ask.
    virtual bool offerStateDump(std::function<std::string()> dump)
    {
        (void)dump;
        return false;
    }
};

struct FrontEndOptions {
    std::string title = "Tarvel";
    int scale = 0;  // 0: the largest whole number at which the screen fits the host
    // False: the front end only shows the screen (a scripted session); it delivers no input and
    // never waits.
    bool input = true;
};

// Opens the build's front end for Screen(). Nothing, and the reason, when it cannot be opened.
std::unique_ptr<FrontEnd> OpenFrontEnd(const FrontEndOptions& options, std::string& error);
// Whether this build's front end can show a scripted session as it runs (the page can; the
// desktop build runs scripts without a window).
bool FrontEndShowsScriptedSessions();

}  // namespace emu::display
