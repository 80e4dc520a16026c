// The debug terminal: where OutputDebugString's text goes.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/kernel/outputs.h"
#include "platform/win16.h"

namespace emu {
namespace {

using Sink = std::function<void(const std::string&)>;

struct DebugTerminal {
    std::mutex mutex;
    Sink sink;
    Sink tap;  // sees every line too, wherever the sink sends it
};

DebugTerminal& terminal()
{
    static DebugTerminal instance;
    return instance;
}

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

void SetDebugSink(Sink sink)
{
    std::lock_guard lock(terminal().mutex);
    terminal().sink = sink ? std::move(sink) : Sink(WriteToStdout);
}

void SetDebugSinkToStdout() { SetDebugSink(WriteToStdout); }

void SetDebugTap(Sink tap)
{
    std::lock_guard lock(terminal().mutex);
    terminal().tap = std::move(tap);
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

namespace kernel {
void ResetDebugTerminal() { SetDebugSinkToStdout(); }
}  // namespace kernel

}  // namespace emu

void OutputDebugString(LPCSTR text)
{
    if (text == nullptr) {
        return;
    }
    emu::Sink sink;
    emu::Sink tap;
    {
        std::lock_guard lock(emu::terminal().mutex);
        sink = emu::terminal().sink ? emu::terminal().sink : emu::Sink(emu::WriteToStdout);
        tap = emu::terminal().tap;
    }
    // Called outside the lock: a sink may itself write debug text.
    sink(text);
    if (tap) {
        tap(text);
    }
}
