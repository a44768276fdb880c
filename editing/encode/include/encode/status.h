#pragma once
// What a call of the encoder library came to: Ok, or the kind of failure with
// a message for the user that names the file or folder and the reason.

#include <string>

namespace orxa::encode {

enum class StatusCode {
    Ok = 0,
    UnknownPreset,         // no preset of that name
    EncoderMissing,        // this FFmpeg lacks an encoder the preset needs
    UnsupportedContainer,  // the extension names no container written here, or the codecs do not
                           // fit it
    BadInput,              // settings or a frame the writer cannot take
    TargetExists,          // the file is there and overwriting was not asked for
    FolderMissing,         // the target's folder does not exist
    FolderUnwritable,      // no permission, or a read-only filesystem
    DiskFull,              // no space (or quota) left on the target's filesystem
    FileTooLarge,          // over the file size limit of the process or filesystem
    WriteFailed,           // any other error writing the file
    EncodeFailed,          // an encoder or muxer refused the data
    Cancelled,             // cancel() was called
    CannotCutLosslessly,   // the source cannot be cut by packet (codec, framing, frame times)
};

struct Status {
    StatusCode code = StatusCode::Ok;
    std::string message;

    bool ok() const { return code == StatusCode::Ok; }
    static Status failure(StatusCode code, std::string message) {
        return Status{code, std::move(message)};
    }
};

// A fixed English name of the code ("disk full", "cancelled", ...).
char const* statusName(StatusCode code);

}  // namespace orxa::encode
