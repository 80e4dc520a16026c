#include "platform/startup/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace emu::startup {
namespace {

// What the signal handler needs, set before it is installed: globals, since a handler can reach
// nothing else (the RecordingFile that main() owns keeps them).
std::atomic<int> g_fd{-1};
std::atomic<bool> g_readable{false};  // the handler can read the file's last byte back
std::atomic<bool> g_lineOpen{false};  // else: the text written last did not end its line

// Gives how much of the text went out (less than all of it only when the file cannot take more).
size_t WriteAll(int fd, const char* text, size_t length)
{
    size_t written = 0;
    while (written < length) {
        ssize_t n = ::write(fd, text + written, length - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    return written;
}

void OnSignal(int signal)
{
    const int fd = g_fd.load();
    if (fd >= 0) {
        // The file is opened to append, so the line goes after whatever it holds now, also when
        // the signal came while text was being taken back. Whether the last line is open is read
        // from the file itself for the same reason, where it can be read (lseek and read are safe
        // here; the offset they move is not where a write goes). Text is taken back only from a
        // file that can be read, so elsewhere what was written last tells.
        bool lineOpen = g_lineOpen.load();
        char last = '\n';
        if (g_readable.load()) {
            lineOpen = ::lseek(fd, -1, SEEK_END) >= 0 && ::read(fd, &last, 1) == 1 && last != '\n';
        }
        if (lineOpen) {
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
    // Read as well as written where it may be, for the signal handler's look at the last byte.
    // Appended to: a write always goes to the end, wherever TakeBack left it.
    bool readable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat about {};
    const bool regular = ::fstat(fd, &about) == 0 && S_ISREG(about.st_mode);
    g_fd = fd;
    g_readable = readable && regular;
    g_lineOpen = false;
    return std::unique_ptr<RecordingFile>(new RecordingFile(fd, readable && regular));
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
    length_ += WriteAll(fd_, text.data(), text.size());
    g_lineOpen = text.back() != '\n';
}

bool RecordingFile::TakeBack(size_t count)
{
    const size_t remaining = length_ - std::min(count, length_);
    int result = 0;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(remaining));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return false;  // a regular file that refuses (a failing disk): the text stays
    }
    length_ = remaining;
    return true;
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
