#pragma once
// Why a file could not be opened as a movie, or which of its streams cannot be
// decoded when the others play. The movie item only says that opening failed;
// the decoder library says what it found in the file, and the editor tells the
// user in their language.

#include <QString>
#include <QStringList>

namespace trackdesk {

// How a stream that no decoder reads is coded.
struct StreamCoding {
    QString codec;  // FFmpeg's short name; "none" when unknown
    QString tag;    // the container's codec tag ("QQZZ", "0x7777"); empty when none
    bool isEmpty() const { return codec.isEmpty(); }
};

struct OpenFailure {
    enum Kind {
        None,         // the file opens
        Missing,      // no such file
        Unreadable,   // no permission to read it
        NoMedia,      // no audio or video in it
        Damaged,      // a known container that cannot be read
        Unreachable,  // a folder on the way cannot be searched
        Folder,
        Empty,
        NotRegular,   // a pipe or socket
        Device,       // /dev/zero and its kind
        Undecodable,  // audio or video, none in a format that can be decoded
    };
    Kind kind = None;
    QString container;   // the demuxer's description, when one recognised the file
    QStringList codecs;  // the streams' codec names, when the file could be read that far
    // The first video and audio streams no decoder reads; set also when the
    // file opens through its other streams.
    StreamCoding undecodableVideo;
    StreamCoding undecodableAudio;
    QString cause;  // a technical account for the log (English, not translated)
};

// What the decoder library found when it probed the file. Never waits on a
// pipe or device; after a probe of the same file it costs nothing. Answers
// Damaged for a file that looks sound but still failed to open.
OpenFailure diagnoseOpenFailure(const QString& path);

// The sentence the window shows, in the interface language.
QString openFailureText(const QString& path, const OpenFailure& failure);

// For a file that opened: what of it cannot be played ("Playing the sound
// only: …"), in the interface language; empty when everything decodes.
QString undecodableStreamsText(const QString& path, const OpenFailure& found);

// Writes the failure and its cause into the host's log as a warning.
void logOpenFailure(const QString& path, const OpenFailure& failure);
// Writes the streams of an opened file that cannot be decoded into the log
// (nothing when all decode).
void logUndecodableStreams(const QString& path, const OpenFailure& found);

}  // namespace trackdesk
