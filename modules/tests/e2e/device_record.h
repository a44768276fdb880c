#pragma once
// The virtual sound device's record of a run (ORX_WAVEOUT_RECORD, see
// winport/virtual_wave.h): the PCM it played and when each block was heard,
// on the steady clock (CLOCK_MONOTONIC, the same in every process).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct HeardBlock {
    int64_t heardNs = 0;  // when its first sample is heard
    int64_t offset = 0;   // in bytes, in the PCM file
    int64_t bytes = 0;    // heard: a reset may have cut the block short
    int rate = 0;
    int channels = 0;
    int bits = 0;
};

// The first channel of a raw file of interleaved 16-bit PCM (ALSA's file PCM
// writes one); empty when it cannot be read.
std::vector<int16_t> firstChannelOfRaw(const QString& path, int channels);

class DeviceRecord {
public:
    // Reads <pcmPath> and its list of blocks; false when either is missing,
    // unreadable, or the list does not describe 16-bit PCM laid end to end.
    // What a reset of the device discarded ("# discarded <ns>" lines) is left
    // out: the parts of earlier blocks due from then on.
    bool load(const QString& pcmPath);

    const std::vector<HeardBlock>& blocks() const { return blocks_; }
    // The first channel, all blocks joined.
    const std::vector<int16_t>& samples() const { return samples_; }
    // When sample `index` (of samples()) was heard, in ns of the steady clock.
    int64_t heardNs(int64_t index) const;
    // Where the sound rises above `threshold` after at least `quietSamples`
    // below it (and at the start of the record): the onsets of tone bursts.
    std::vector<int64_t> onsets(int threshold, int64_t quietSamples) const;

private:
    std::vector<HeardBlock> blocks_;
    std::vector<int16_t> samples_;
    std::vector<int64_t> firstSample_;  // of each block, in samples()
};

// A frame as it reached the screen ("trackdesk.shownFrames" and the like:
// "<frame index>:<ns of the steady clock>"), on the record's clock.
struct ShownFrame {
    int index;
    int64_t atNs;
};
std::vector<ShownFrame> parseShownFrames(const QStringList& items);
