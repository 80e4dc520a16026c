// The debug terminal: where OutputDebugString's text goes.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/kernel/kernel_state.h"
#include "platform/kernel/outputs.h"
#include "platform/win16.h"

namespace emu {
namespace {

using Sink = kernel::DebugTerminal::Sink;

void WriteToStdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Both ends of a pseudo-terminal. The slave end stays open here as well, so that a terminal
// program may attach and detach without the line hanging up.
class PseudoTerminal {
public:
    PseudoTerminal(int master, int slave) : master_(master), slave_(slave) {}
    ~PseudoTerminal()
    {
        close(master_);
        close(slave_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Non-blocking: what the line cannot take now (nobody reading, buffer full) is dropped.
    void Write(const std::string& text) const
    {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(master_, text.data() + done, text.size() - done);
            if (n <= 0) {
                return;
            }
            done += static_cast<size_t>(n);
        }
    }

private:
    int master_;
    int slave_;
};

}  // namespace

// A machine's terminal; with none booted, the text goes to standard output and nothing is kept.
void SetDebugSink(Sink sink)
{
    if (!IsBooted()) {
        return;
    }
    kernel::DebugTerminal& terminal = kernel::Kernel().debugTerminal;
    std::lock_guard lock(terminal.mutex);
    terminal.sink = std::move(sink);
}

void SetDebugSinkToStdout() { SetDebugSink(nullptr); }

void SetDebugTap(Sink tap)
{
    if (!IsBooted()) {
        return;
    }
    kernel::DebugTerminal& terminal = kernel::Kernel().debugTerminal;
    std::lock_guard lock(terminal.mutex);
    terminal.tap = std::move(tap);
}

bool SetDebugSinkToFile(const std::string& path)
{
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "ab"), [](std::FILE* f) {
        if (f != nullptr) {
            std::fclose(f);
        }
    });
    if (!file) {
        return false;
    }
    SetDebugSink([file](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), file.get());
        std::fflush(file.get());
    });
    return true;
}

std::string OpenDebugPty()
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return "";
    }
    auto line = std::make_shared<PseudoTerminal>(master, slave);
    // Raw, so the text reaches the terminal unchanged (no "\n" to "\r\n" translation).
    termios mode{};
    char* name = ttyname(slave);
    if (name == nullptr || tcgetattr(slave, &mode) != 0) {
        return "";
    }
    std::string device = name;
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    SetDebugSink([line](const std::string& text) { line->Write(text); });
    return device;
}

}  // namespace emu

void OutputDebugString(LPCSTR text)
{
    if (text == nullptr) {
        return;
    }
    emu::Sink sink;
    emu::Sink tap;
    if (emu::IsBooted()) {
        emu::kernel::DebugTerminal& terminal = emu::kernel::Kernel().debugTerminal;
        std::lock_guard lock(terminal.mutex);
        sink = terminal.sink;
        tap = terminal.tap;
    }
    if (!sink) {
        sink = emu::WriteToStdout;
    }
    // Called outside the lock: a sink may itself write debug text.
    sink(text);
    if (tap) {
        tap(text);
    }
}
