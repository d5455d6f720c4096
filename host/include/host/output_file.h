// A file the host writes whole or not at all: written under a temporary name
// beside its own (NAME.part-XXXXXXXX) and renamed to it once complete, so that a run that fails
// half-way (a full disk, a crash) leaves no file that looks finished. What is
// not a plain file (a device such as /dev/full, a pipe) is written directly.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace host {

class OutputFile {
public:
    // Makes the file's folder; throws HostError naming the folder when it
    // cannot be made.
    explicit OutputFile(std::filesystem::path file);
    // Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Where to write now.
    const std::filesystem::path& writePath() const { return writePath_; }
    // Gives the complete file its name; throws HostError when it cannot.
    void commit();

private:
    std::filesystem::path file_, writePath_;
    bool committed_ = false;
};

// Throws HostError when the file's extension names a format the writer does
// not produce ("out.mp3" from a writer of .wav and .flac), listing those it
// does. A name without an extension is taken as the first of them.
void checkExtension(const std::filesystem::path& file, std::initializer_list<std::string_view> produced);

}  // namespace host
