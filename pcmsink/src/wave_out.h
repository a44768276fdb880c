#pragma once
// Drives one waveform-audio output device for one playback: a fixed ring of
// equally sized blocks, each chunk copied into the next block and queued,
// finished blocks counted by the device callback, everything queued played
// out before the device is released.

#include <winport/mmsystem.h>
#include <winport/windows.h>

#include <vector>

class CWaveOut {
public:
    CWaveOut(int nBlockSize, int nBlockCount);
    ~CWaveOut();
    CWaveOut(const CWaveOut&) = delete;
    CWaveOut& operator=(const CWaveOut&) = delete;

    // 0 on success, -1 when neither device 0 nor the mapper opens.
    int Open(int samplesPerSec, int bitsPerSample, int channels);
    // Queues at most one block's worth; returns once a block is free again.
    // True also for nSize <= 0 (nothing queued); false on a device error.
    bool Write(const char* data, int nSize);
    // Plays out what is queued, unprepares and closes; waveOutClose's result.
    int Close();
    int CloseIfOpen();

    static void CALLBACK WaveOutCallback(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance,
                                         DWORD_PTR dwParam1, DWORD_PTR dwParam2);

    int BlockSize() const { return m_nBlockSize; }
    int BlockCount() const { return m_counters.m_nBlockCount; }
    int FreeBlocks() const;
    int Current() const { return m_nCurrent; }
    bool IsOpened() const { return m_bOpened; }
    const WAVEFORMATEX& Format() const { return m_format; }
    const WAVEHDR& Header(int index) const { return *m_headers[index]; }

private:
    // The callback's instance value points here, so it reaches the counters
    // and their lock without touching the rest of the object.
    struct BlockCounters {
        int m_nBlockCount;
        int m_nFreeBlocks;
        mutable CRITICAL_SECTION m_lock;
    };

    void WaitWhileFreeBlocksBelow(int count) const;
    void PrintError(const char* context, MMRESULT code) const;

    HWAVEOUT m_hWaveOut = nullptr;
    WAVEFORMATEX m_format{};
    std::vector<WAVEHDR*> m_headers;
    int m_nCurrent = -1;
    BlockCounters m_counters;
    int m_nBlockSize;
    bool m_bOpened = false;
};
