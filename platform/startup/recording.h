// The file that --record writes: opened before anything runs (so that a name that cannot be
// written is an error at once), and written piece by piece straight to the file, so that nothing
// is lost when the program is killed. A signal that ends the program leaves a last line saying so.
#pragma once

#include <memory>
#include <string>

namespace emu::startup {

class RecordingFile {
public:
    // The file, made afresh; null with the reason in `error` when it cannot be.
    static std::unique_ptr<RecordingFile> Open(const std::string& path, std::string& error);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    void Write(const std::string& text);
    // SIGINT, SIGTERM and SIGHUP (where nobody else handles them) write "# ..." and end the
    // program as they would have.
    void EndLineOnSignals();

private:
    explicit RecordingFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace emu::startup
