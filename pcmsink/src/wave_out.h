#pragma once
// Drives one waveform-audio output device for one playback: a fixed ring of
// equally sized blocks, each chunk copied into the next block and queued,
// finished blocks counted by the device callback, everything queued played
// out before the device is released.

#include <winport/api.h>

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // Makes a Write that waits for a free block return at once (true: its
    // block was queued). For stopping while the device holds every block.
    void CancelWrites() { m_bCancelWrites = true; }
    // Makes the Write waiting for a free block now return at once, without
    // one: the caller resets the device before its next Write.
    void InterruptWrite() { m_bInterrupt = true; }
    // After InterruptWrite without a Reset: waits for the block the
    // interrupted Write did not wait for, and lets Writes wait again.
    void ResumeWrites();
    // Stops the device where the listener is (waveOutPause): PlayedBytes
    // then stands still at the byte heard last. False when it cannot (a
    // device that has as good as played what it took, a failure).
    bool Pause();
    // Drops every block queued on the device (waveOutReset): all come back
    // unplayed. The position goes on from `played` (bytes heard until now).
    bool Reset(int64_t played);
    // Plays on after Pause (waveOutRestart).
    bool Restart();
    // Plays out what is queued, unprepares and closes; waveOutClose's result.
    // A device that gives no block back for a while (at least 400 ms) is
    // reset first, so this returns within about a second whatever the
    // device does.
    int Close();
    int CloseIfOpen();

    // Bytes the listener has heard since Open, from the device's position;
    // 0 while not open. May be called from any thread.
    int64_t PlayedBytes() const;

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

    // Until a block is free or writes are cancelled.
    void WaitForAFreeBlock() const;
    // Until every block is back; false when the device stopped giving them
    // back.
    bool WaitForAllBlocks() const;
    void UnprepareAll();
    void PrintError(const char* context, MMRESULT code) const;

    HWAVEOUT m_hWaveOut = nullptr;
    WAVEFORMATEX m_format{};
    std::vector<WAVEHDR*> m_headers;
    int m_nCurrent = -1;
    BlockCounters m_counters;
    int m_nBlockSize;
    // Read by the position query, which may run beside a stop.
    std::atomic<bool> m_bOpened{false};
    // The device counts its position in 32 bits; PlayedBytes widens it.
    struct Position {
        UINT unit = TIME_SAMPLES;
        DWORD last = 0;
        uint64_t wraps = 0;
    };
    mutable Position m_position;
    mutable std::mutex m_positionLock;  // guards m_position and m_hWaveOut's reset
    std::atomic<bool> m_bCancelWrites{false};
    std::atomic<bool> m_bInterrupt{false};
    // Bytes heard before the last Reset: the device counts from 0 again after it.
    int64_t m_nPlayedBeforeReset = 0;  // guarded by m_positionLock
};
