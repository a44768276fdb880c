/*
 * Handles the part file's life on the disk and puts write errors into words. checkTarget() looks
 * at the target before the work starts, commitPart() syncs the finished file, renames it and syncs
 * the folder, and removePart() drops a file that was given up. The helpers return plain error
 * numbers, which ioFailure() turns into statuses that name the file or its folder.
 */
#include "part_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

namespace orxa::encode {

namespace {

// "movie.mkv" gives ".", "/movie.mkv" gives "/" and "/films/movie.mkv" gives "/films".
std::string folderOf(std::string const& path) {
    size_t const slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string reason(int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return text;
}

// The data and the name of the file on the disk before the rename makes it the target.
int syncFile(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return AVERROR(errno);
    // errno is taken here, before close() can change it.
    int const rc = ::fsync(fd) == 0 ? 0 : AVERROR(errno);
    ::close(fd);
    return rc;
}

// The rename is an entry in the folder, so the folder needs its own fsync() to keep the new name
// through a crash.
void syncFolder(std::string const& path) {
    int const fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the file is complete either way
    ::close(fd);
}

// rename() that fails with EEXIST instead of replacing the target.
int renameNoReplace(std::string const& from, std::string const& to) {
    // Returns a positive errno, unlike the negative AVERROR of syncFile().
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL means the filesystem does not know the flag, ENOSYS that the kernel lacks the call.
    // Any other error is a real answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A filesystem without RENAME_NOREPLACE: a hard link fails the same way on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

// Beside the target, so that both lie in one folder and the rename needs no copy between
// filesystems.
std::string partPathFor(std::string const& target) { return target + ".part"; }

Status checkTarget(std::string const& target, bool overwrite) {
    struct stat st;
    // lstat() does not follow links, so even a dangling link counts as taken. When it fails the
    // name is treated as free; a missing folder shows up when the part file is opened.
    if (::lstat(target.c_str(), &st) != 0) return {};
    // Refused even with overwrite, because rename() cannot put a file in the place of a folder.
    if (S_ISDIR(st.st_mode))
        return Status::failure(StatusCode::TargetExists, target + " is a folder");
    if (!overwrite)
        return Status::failure(StatusCode::TargetExists,
                               target + " exists already (overwrite it only when asked to)");
    return {};
}

Status ioFailure(int averror, std::string const& path) {
    std::string const why = reason(averror);
    if (averror == AVERROR_EXIT) return Status::failure(StatusCode::Cancelled, "export cancelled");
    if (averror == AVERROR(ENOSPC) || averror == AVERROR(EDQUOT))
        return Status::failure(StatusCode::DiskFull,
                               "the disk is full: " + path + " could not be written (" + why + ")");
    if (averror == AVERROR(EFBIG))
        return Status::failure(StatusCode::FileTooLarge,
                               path + " grew over the file size limit (" + why + ")");
    if (averror == AVERROR(EACCES) || averror == AVERROR(EPERM) || averror == AVERROR(EROFS))
        return Status::failure(StatusCode::FolderUnwritable,
                               "cannot write in the folder " + folderOf(path) + " (" + why + ")");
    // The file being written is created on opening, so a missing path points to its folder.
    if (averror == AVERROR(ENOENT) || averror == AVERROR(ENOTDIR))
        return Status::failure(StatusCode::FolderMissing,
                               "the folder " + folderOf(path) + " does not exist (" + why + ")");
    return Status::failure(StatusCode::WriteFailed, "cannot write " + path + " (" + why + ")");
}

Status commitPart(std::string const& part, std::string const& target, bool overwrite) {
    // Must come before the rename; otherwise a crash could leave the target's name on a file whose
    // data never reached the disk.
    if (int rc = syncFile(part); rc < 0) return ioFailure(rc, part);
    int const err = overwrite ? (::rename(part.c_str(), target.c_str()) == 0 ? 0 : errno)
                              : renameNoReplace(part, target);
    if (err == EEXIST)
        return Status::failure(StatusCode::TargetExists,
                               target + " appeared while it was written; it is kept as it is");
    // err is a positive errno here, while ioFailure() expects the negative FFmpeg form.
    if (err != 0) return ioFailure(AVERROR(err), target);
    syncFolder(target);
    return {};
}

// The result is ignored, so a file that is already gone is no error.
void removePart(std::string const& part) { ::unlink(part.c_str()); }

}  // namespace orxa::encode
