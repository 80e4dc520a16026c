// The file that --record writes: opened before anything runs (so that a name that cannot be
// written is an error at once), and written piece by piece straight to the file, so that nothing
// is lost when the program is killed. The recorder may take back the text it wrote last (a line
// that must go in another form after all): the file is cut short. A signal that ends the program
// leaves a last line saying so, after whatever the file holds then.
#pragma once

#include <cstddef>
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
    // Only a regular file that can be read back is cut short (not a pipe or a terminal, which
    // --record may name; not a file one may only write to).
    bool canTakeBack() const { return canTakeBack_; }
    // Cuts off the last `count` bytes written (all of them, when fewer were): the next Write
    // goes on from what remains. False when the file would not be cut: it holds what it held.
    bool TakeBack(size_t count);
    // SIGINT, SIGTERM and SIGHUP (where nobody else handles them) write "# ..." and end the
    // program as they would have.
    void EndLineOnSignals();

private:
    RecordingFile(int fd, bool canTakeBack) : fd_(fd), canTakeBack_(canTakeBack) {}
    int fd_;
    bool canTakeBack_;
    size_t length_ = 0;  // what the file holds: every byte written and not taken back
};

}  // namespace emu::startup
