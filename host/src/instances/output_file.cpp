/*
 * Writes a file under a temporary sibling name and gives it its final name only on commit, so a
 * writer that stops early leaves no partial file under the target name. Missing parent folders are
 * made first. A target that exists but is not a regular file is written in place.
 */
#include "host/output_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <cctype>
#include <string>

#include "host/error.h"

namespace host {

OutputFile::OutputFile(std::filesystem::path file) : file_(std::move(file)), writePath_(file_) {
    std::error_code error;
    if (file_.has_parent_path() && !std::filesystem::is_directory(file_.parent_path(), error)) {
        std::filesystem::create_directories(file_.parent_path(), error);
        if (error)
            throw HostError("cannot make the folder " + file_.parent_path().string() + " for " +
                            file_.filename().string() + ": " + error.message());
    }
    const auto status = std::filesystem::status(file_, error);
    // writePath_ stays equal to file_ here, which the destructor and commit read as writing in
    // place.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return;
    // A name of its own for each writer: two processes writing one file both
    // finish, the later one's file standing.
    static std::atomic<uint32_t> made{std::random_device{}()};
    char suffix[32];
    // The counter starts from a random seed and each construction advances it, so writers within
    // one process get distinct names, such as shot.png.part- followed by eight hex digits.
    std::snprintf(suffix, sizeof suffix, ".part-%08x", unsigned(made.fetch_add(0x9e3779b9u)));
    writePath_ = file_;
    writePath_ += suffix;
}

OutputFile::~OutputFile() {
    // Nothing is removed after a commit or when writing in place.
    if (committed_ || writePath_ == file_) return;
    std::error_code ignored;
    std::filesystem::remove(writePath_, ignored);
}

void OutputFile::commit() {
    if (writePath_ != file_) {
        std::error_code error;
        std::filesystem::rename(writePath_, file_, error);
        if (error) throw HostError("cannot name the finished file " + file_.string() + ": " + error.message());
    }
    committed_ = true;
}

void checkExtension(const std::filesystem::path& file, std::initializer_list<std::string_view> produced) {
    std::string extension = file.extension().string();
    if (extension.empty()) return;
    // Extensions are compared case-insensitively, so shot.PNG passes for {".png"}; a name with no
    // extension returned unchecked above.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(produced.begin(), produced.end(), extension) != produced.end()) return;
    std::string list;
    for (const auto& e : produced) list += (list.empty() ? "" : ", ") + std::string(e);
    throw HostError(file.string() + ": cannot write a " + file.extension().string() + " file (this writer makes " +
                    list + ")");
}

}  // namespace host
