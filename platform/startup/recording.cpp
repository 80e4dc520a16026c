#include "platform/startup/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace emu::startup {
namespace {

// What the signal handler needs, set before it is installed: globals, since a handler can reach
// nothing else (the RecordingFile that main() owns keeps them).
std::atomic<int> g_fd{-1};
std::atomic<bool> g_lineOpen{false};  // the text written last did not end its line

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void OnSignal(int signal)
{
    const int fd = g_fd.load();
    if (fd >= 0) {
        if (g_lineOpen.load()) {
            WriteAll(fd, "\n", 1);
        }
        // Only what is safe in a signal handler: fixed text and the number's digits.
        char line[96] = "# The session ended: the program was stopped by signal ";
        size_t at = std::strlen(line);
        char digits[8];
        int n = 0;
        for (int v = signal; v > 0 && n < 7; v /= 10) {
            digits[n++] = static_cast<char>('0' + v % 10);
        }
        while (n > 0) {
            line[at++] = digits[--n];
        }
        line[at++] = '.';
        line[at++] = '\n';
        WriteAll(fd, line, at);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::Open(const std::string& path, std::string& error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    g_fd = fd;
    return std::unique_ptr<RecordingFile>(new RecordingFile(fd));
}

RecordingFile::~RecordingFile()
{
    g_fd = -1;
    ::close(fd_);
}

void RecordingFile::Write(const std::string& text)
{
    if (text.empty()) {
        return;
    }
    WriteAll(fd_, text.data(), text.size());
    g_lineOpen = text.back() != '\n';
}

void RecordingFile::EndLineOnSignals()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
            std::signal(signal, OnSignal);
        }
    }
}

}  // namespace emu::startup
