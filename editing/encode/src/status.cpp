/*
 * Maps each listed status code to a short fixed English phrase, returned as a string literal that
 * callers must not free.
 */
#include "encode/status.h"

namespace orxa::encode {

char const* statusName(StatusCode code) {
    // There is no default case, so compilers that check switches over enums can warn when a new
    // code has no phrase here.
    switch (code) {
        case StatusCode::Ok:
            return "ok";
        case StatusCode::UnknownPreset:
            return "unknown preset";
        case StatusCode::EncoderMissing:
            return "encoder missing";
        case StatusCode::UnsupportedContainer:
            return "unsupported container";
        case StatusCode::BadInput:
            return "bad input";
        case StatusCode::TargetExists:
            return "file exists";
        case StatusCode::FolderMissing:
            return "folder missing";
        case StatusCode::FolderUnwritable:
            return "folder not writable";
        case StatusCode::DiskFull:
            return "disk full";
        case StatusCode::FileTooLarge:
            return "file too large";
        case StatusCode::WriteFailed:
            return "write failed";
        case StatusCode::EncodeFailed:
            return "encode failed";
        case StatusCode::Cancelled:
            return "cancelled";
        case StatusCode::CannotCutLosslessly:
            return "cannot cut losslessly";
    }
    // Reached only by a value that no case covers, so the result is never null.
    return "unknown";
}

}  // namespace orxa::encode
