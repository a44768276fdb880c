/*
 * Plays PCM through one waveOut device by copying caller data into a ring of blocks made once and
 * queuing them in order. Open sets the format and the ring's start, Write fills the current block,
 * and the device callback adds finished blocks to a free count that the waiting methods poll. That
 * count sits behind a critical section, while the playing position and the handle's reset sit
 * behind a separate mutex. After InterruptWrite, either Reset or ResumeWrites has to come before
 * the next Write.
 */
#include "wave_out.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "diagnostic_line.h"

namespace {
// A waiter notices a returned block or a raised flag about this much late at worst, plus
// scheduling delay.
constexpr DWORD kPollMillis = 10;
// Close stops waiting for the device when no block has come back for this
// long, or for two blocks' playing time when that is longer.
constexpr int64_t kCloseStallMillis = 400;
}  // namespace

CWaveOut::CWaveOut(int nBlockSize, int nBlockCount) : m_nBlockSize(nBlockSize) {
    m_headers.reserve(nBlockCount);
    for (int i = 0; i < nBlockCount; ++i) {
        // The zeroed dwFlags tell the first Write that there is nothing to unprepare. The device
        // keeps the header's address while a block is queued, so each header has its own
        // allocation.
        auto* header = new WAVEHDR{};
        header->lpData = new char[nBlockSize]();
        m_headers.push_back(header);
    }
    m_counters.m_nBlockCount = nBlockCount;
    m_counters.m_nFreeBlocks = nBlockCount;
    // Has to exist before Open, because the callback enters it.
    InitializeCriticalSection(&m_counters.m_lock);
}

CWaveOut::~CWaveOut() {
    // The device reads the blocks and the callback uses the lock, so both must be finished with
    // before they are freed below.
    if (m_bOpened) Close();
    for (WAVEHDR* header : m_headers) {
        delete[] header->lpData;
        delete header;
    }
    m_headers.clear();
    DeleteCriticalSection(&m_counters.m_lock);
}

int CWaveOut::FreeBlocks() const {
    EnterCriticalSection(&m_counters.m_lock);
    int free_blocks = m_counters.m_nFreeBlocks;
    LeaveCriticalSection(&m_counters.m_lock);
    return free_blocks;
}

// Returns the same way whether a block came free or a flag ended the wait, so the caller can't
// tell which it was.
void CWaveOut::WaitForAFreeBlock() const {
    while (FreeBlocks() < 1 && !m_bCancelWrites.load() && !m_bInterrupt.load()) Sleep(kPollMillis);
}

bool CWaveOut::WaitForAllBlocks() const {
    // The floor of 1 avoids a division by zero while no format is set. With 4096-byte blocks,
    // 176400 bytes per second gives 46 ms, so 400 ms applies; 16000 bytes per second gives 512 ms,
    // which applies instead.
    const int64_t bytes_per_second = std::max<int64_t>(m_format.nAvgBytesPerSec, 1);
    const auto stall = std::chrono::milliseconds(
        std::max<int64_t>(kCloseStallMillis, 2 * 1000 * int64_t(m_nBlockSize) / bytes_per_second));
    int free_blocks = FreeBlocks();
    auto last_progress = std::chrono::steady_clock::now();
    while (free_blocks < m_counters.m_nBlockCount) {
        Sleep(kPollMillis);
        const int now_free = FreeBlocks();
        const auto now = std::chrono::steady_clock::now();
        // Each change in the count restarts the stall clock, so a long queue may take far longer
        // than the limit as long as blocks keep coming back.
        if (now_free != free_blocks) {
            free_blocks = now_free;
            last_progress = now;
        } else if (now - last_progress > stall) {
            return false;
        }
    }
    return true;
}

void CWaveOut::PrintError(const char* context, MMRESULT code) const {
    // Zeroed so that the message still ends properly if the lookup writes nothing.
    char text[255] = {0};
    waveOutGetErrorTextA(code, text, sizeof(text));
    stderr_line(orxa::DiagnosticKind::Failure, "%s, err=%d, %s\n", context, static_cast<int>(code),
                text);
}

int CWaveOut::Open(int samplesPerSec, int bitsPerSample, int channels) {
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = static_cast<WORD>(channels);
    m_format.nSamplesPerSec = static_cast<DWORD>(samplesPerSec);
    m_format.wBitsPerSample = static_cast<WORD>(bitsPerSample);
    // 16 bits and 2 channels give 4 bytes per frame, and at 44100 Hz 176400 bytes per second.
    m_format.nBlockAlign = static_cast<WORD>((m_format.wBitsPerSample * m_format.nChannels) / 8);
    m_format.nAvgBytesPerSec = m_format.nBlockAlign * m_format.nSamplesPerSec;
    m_format.cbSize = 0;
    m_nCurrent = 0;

    const auto callback = reinterpret_cast<DWORD_PTR>(&CWaveOut::WaveOutCallback);
    const auto instance = reinterpret_cast<DWORD_PTR>(&m_counters);
    // Device 0 is tried first, then the mapper; if both fail, the error reported is the mapper's.
    MMRESULT result = waveOutOpen(&m_hWaveOut, 0, &m_format, callback, instance, CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        result =
            waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &m_format, callback, instance, CALLBACK_FUNCTION);
    }
    if (result != MMSYSERR_NOERROR) {
        // Close relies on a null handle to know that there is no device to release.
        m_hWaveOut = nullptr;
        stdout_line(orxa::DiagnosticKind::Failure, "CWaveOut::Open - Failed !\n");
        PrintError("CWaveOut::Open - Failed", result);
        return -1;
    }
    m_bOpened = true;
    return 0;
}

bool CWaveOut::Write(const char* data, int nSize) {
    if (nSize <= 0) {
        stderr_line(orxa::DiagnosticKind::Event, "[audio wav] --> buffer size=%d\n", nSize);
        return true;
    }
    assert(nSize >= 0 && nSize <= m_nBlockSize && "nSize>=0 && nSize <= m_nBlockSize");
    // The index is -1 until Open is called. An oversized chunk would run past the block's buffer
    // in the memcpy, so it is refused even where assert is compiled out.
    if (nSize > m_nBlockSize || m_nCurrent < 0) {
        PrintError("[audio wav] write failed",
                   m_nCurrent < 0 ? MMSYSERR_INVALHANDLE : MMSYSERR_INVALPARAM);
        return false;
    }

    WAVEHDR* header = m_headers[m_nCurrent];
    // A block is unprepared only when it is reused: the callback thread may
    // not call back into the device.
    if (header->dwFlags & WHDR_PREPARED) {
        // This fails while the device still holds the block, which can happen after a wait that
        // was cut short; returning here keeps queued data from being overwritten.
        MMRESULT result = waveOutUnprepareHeader(m_hWaveOut, header, sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) {
            PrintError("[audio wav] write failed", result);
            return false;
        }
    }
    memcpy(header->lpData, data, nSize);
    header->dwBufferLength = static_cast<DWORD>(nSize);

    MMRESULT result = waveOutPrepareHeader(m_hWaveOut, header, sizeof(WAVEHDR));
    if (result == MMSYSERR_NOERROR) result = waveOutWrite(m_hWaveOut, header, sizeof(WAVEHDR));
    // Neither the free count nor the ring index has moved yet, so the next Write tries this same
    // block again.
    if (result != MMSYSERR_NOERROR) {
        PrintError("[audio wav] write failed", result);
        return false;
    }

    EnterCriticalSection(&m_counters.m_lock);
    // The callback may already have added this block back; under the lock the sum comes out the
    // same in either order.
    m_counters.m_nFreeBlocks -= 1;
    LeaveCriticalSection(&m_counters.m_lock);
    // Blocks come back in the order they were written, so once any block is
    // free the next one in the ring is.
    WaitForAFreeBlock();
    // With 4 blocks, 3 is followed by 0. The index moves on even when the wait was cut short.
    m_nCurrent = (m_nCurrent + 1) % static_cast<int>(m_headers.size());
    return true;
}

void CWaveOut::UnprepareAll() {
    for (WAVEHDR* header : m_headers) {
        if (header->dwFlags & WHDR_PREPARED)
            waveOutUnprepareHeader(m_hWaveOut, header, sizeof(WAVEHDR));
    }
}

int CWaveOut::Close() {
    // Cleared before the queue plays out, so during that time PlayedBytes answers 0 and Pause,
    // Restart and Reset refuse.
    m_bOpened = false;
    if (!m_hWaveOut) return MMSYSERR_INVALHANDLE;
    // No reset while the device plays: whatever is queued plays to its end.
    // A device that stopped giving blocks back is reset instead, so that
    // closing never waits on it for long.
    if (!WaitForAllBlocks()) waveOutReset(m_hWaveOut);
    UnprepareAll();
    MMRESULT result = waveOutClose(m_hWaveOut);
    // The device still holds a block: reset it to force the blocks back, then try once more.
    if (result == WAVERR_STILLPLAYING) {
        waveOutReset(m_hWaveOut);
        UnprepareAll();
        result = waveOutClose(m_hWaveOut);
    }
    std::lock_guard<std::mutex> lock(m_positionLock);
    m_hWaveOut = nullptr;
    m_position = Position{};
    m_nPlayedBeforeReset = 0;
    return static_cast<int>(result);
}

void CWaveOut::ResumeWrites() {
    // Must come before the wait, which would return at once while the flag is set.
    m_bInterrupt = false;
    WaitForAFreeBlock();
}

bool CWaveOut::Pause() {
    if (!m_bOpened || !m_hWaveOut) return false;
    const MMRESULT result = waveOutPause(m_hWaveOut);
    // A device that cannot pause plays on: said only when it is a failure.
    if (result != MMSYSERR_NOERROR && result != MMSYSERR_NOTSUPPORTED)
        PrintError("[audio wav] pause failed", result);
    return result == MMSYSERR_NOERROR;
}

bool CWaveOut::Restart() {
    if (!m_bOpened || !m_hWaveOut) return false;
    const MMRESULT result = waveOutRestart(m_hWaveOut);
    if (result != MMSYSERR_NOERROR) PrintError("[audio wav] restart failed", result);
    return result == MMSYSERR_NOERROR;
}

bool CWaveOut::Reset(int64_t played) {
    if (!m_bOpened || !m_hWaveOut) return false;
    MMRESULT result;
    {
        // The device's count starts again at 0: no position query may see it
        // before the count heard so far is carried over.
        std::lock_guard<std::mutex> lock(m_positionLock);
        // The blocks given back are counted by the callback, so the free count is not adjusted
        // here. The callback takes only the counters' lock, never the one held here.
        result = waveOutReset(m_hWaveOut);
        if (result == MMSYSERR_NOERROR) {
            m_position = Position{};
            m_nPlayedBeforeReset = played;
        }
    }
    // Cleared even when the reset failed, so later Writes wait for a free block again.
    m_bInterrupt = false;
    if (result != MMSYSERR_NOERROR) {
        PrintError("[audio wav] reset failed", result);
        return false;
    }
    return true;
}

int64_t CWaveOut::PlayedBytes() const {
    if (!m_bOpened) return 0;
    std::lock_guard<std::mutex> lock(m_positionLock);
    if (!m_hWaveOut) return 0;
    // Frames wrap far later than bytes (27 hours at 44.1 kHz); a device that
    // answers in bytes is followed in bytes.
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    // If the query fails, the last known position is used again.
    if (waveOutGetPosition(m_hWaveOut, &time, sizeof(time)) == MMSYSERR_NOERROR &&
        (time.wType == TIME_SAMPLES || time.wType == TIME_BYTES)) {
        const DWORD now = time.wType == TIME_SAMPLES ? time.u.sample : time.u.cb;
        // A count in another unit can't be compared with the old one, so tracking starts over.
        // Otherwise a smaller value means that the 32-bit count wrapped; only one wrap can be
        // noticed between two queries.
        if (time.wType != m_position.unit) {
            m_position = Position{};
            m_position.unit = time.wType;
        } else if (now < m_position.last) {
            ++m_position.wraps;
        }
        m_position.last = now;
    }
    const uint64_t count = (m_position.wraps << 32) + m_position.last;
    const uint64_t unit = m_position.unit == TIME_SAMPLES ? m_format.nBlockAlign : 1;
    // With 10000 bytes carried over and 500 frames of 4 bytes since the reset, the result is
    // 12000.
    return m_nPlayedBeforeReset + static_cast<int64_t>(count * unit);
}

// Gives 0 when nothing is open, where Close without a device gives MMSYSERR_INVALHANDLE.
int CWaveOut::CloseIfOpen() { return m_bOpened ? Close() : 0; }

void CALLBACK CWaveOut::WaveOutCallback(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance,
                                        DWORD_PTR dwParam1, DWORD_PTR dwParam2) {
    switch (uMsg) {
        case WOM_OPEN:
            stderr_line(orxa::DiagnosticKind::Event, "[waveout] opened\n");
            break;
        case WOM_CLOSE:
            stderr_line(orxa::DiagnosticKind::Event,
                        "[waveout] closed, inst=%d, dwParam1=%d, dwParam2=%d\n",
                        static_cast<int>(dwInstance), static_cast<int>(dwParam1),
                        static_cast<int>(dwParam2));
            break;
        case WOM_DONE: {
            // The instance value is the counters' address given to waveOutOpen, not the CWaveOut
            // object.
            auto* counters = reinterpret_cast<BlockCounters*>(dwInstance);
            EnterCriticalSection(&counters->m_lock);
            counters->m_nFreeBlocks += 1;
            LeaveCriticalSection(&counters->m_lock);
            break;
        }
        default:
            break;
    }
}
