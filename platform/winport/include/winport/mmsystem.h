// Waveform-audio output on ALSA, with the calling conventions of the Windows
// multimedia API.
//
// Device 0 is the first sound card, WAVE_MAPPER is ALSA's "default" PCM; the
// environment variable ORX_WAVEOUT_DEVICE names another ALSA PCM that every
// device id then opens ("null", "file:'/tmp/out.raw',raw", or "virtual" for
// the in-process test device of winport/virtual_wave.h).
//
// Each open device has its own thread. It plays the written blocks in order
// and reports, through the callback given to waveOutOpen, WOM_OPEN first,
// WOM_DONE once per finished block (dwParam1 is the WAVEHDR*), and WOM_CLOSE
// last, during waveOutClose. The callback must not call waveOut functions
// that wait for the device thread (waveOutReset, waveOutClose).
#pragma once

#include <winport/windows.h>

typedef UINT MMRESULT;
typedef struct winport_waveout* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

#define WAVE_FORMAT_PCM 1

typedef struct WAVEFORMATEX {
    WORD wFormatTag;  // WAVE_FORMAT_PCM
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;  // nBlockAlign * nSamplesPerSec
    WORD nBlockAlign;       // nChannels * wBitsPerSample / 8
    WORD wBitsPerSample;    // 8 (unsigned), 16, 24 or 32 (signed little-endian)
    WORD cbSize;
} WAVEFORMATEX;
typedef WAVEFORMATEX* LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

typedef struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    struct WAVEHDR* lpNext;
    DWORD_PTR reserved;
} WAVEHDR;
typedef WAVEHDR* LPWAVEHDR;

// WAVEHDR.dwFlags
#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

// Callback messages.
#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD

// waveOutOpen flags.
#define CALLBACK_TYPEMASK 0x00070000
#define CALLBACK_NULL 0x00000000
#define CALLBACK_FUNCTION 0x00030000
#define WAVE_FORMAT_QUERY 0x00000001

#define WAVE_MAPPER ((UINT)-1)

// Result codes.
#define MMSYSERR_BASE 0
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_BADERRNUM 9
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define MMSYSERR_HANDLEBUSY 12
#define MMSYSERR_LASTERROR 12
#define WAVERR_BASE 32
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34
#define WAVERR_SYNC 35
#define WAVERR_LASTERROR 35

#define MAXERRORLENGTH 256

// A position, in the unit that wType names.
typedef struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct {
            BYTE hour;
            BYTE min;
            BYTE sec;
            BYTE frame;
            BYTE fps;
            BYTE dummy;
            BYTE pad[2];
        } smpte;
        struct {
            DWORD songptrpos;
        } midi;
    } u;
} MMTIME;
typedef MMTIME* LPMMTIME;

// MMTIME.wType
#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004
#define TIME_SMPTE 0x0008
#define TIME_MIDI 0x0010
#define TIME_TICKS 0x0020

typedef void(CALLBACK* LPWAVECALLBACK)(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance,
                                       DWORD_PTR dwParam1, DWORD_PTR dwParam2);

// Number of output devices (the sound cards; 1 when ORX_WAVEOUT_DEVICE or
// the virtual device is in use).
WINPORT_API UINT WINAPI waveOutGetNumDevs(void);

// Opens device uDeviceID (or WAVE_MAPPER) for the PCM format. dwCallback is
// an LPWAVECALLBACK cast to DWORD_PTR when fdwOpen has CALLBACK_FUNCTION.
// WAVE_FORMAT_QUERY only checks the format (phwo may then be null).
WINPORT_API MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx,
                                        DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);

// Sets WHDR_PREPARED; preparing a prepared header does nothing.
WINPORT_API MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);

// Clears WHDR_PREPARED; WAVERR_STILLPLAYING while the block is queued.
WINPORT_API MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);

// Queues a prepared block (WAVERR_UNPREPARED otherwise). Clears WHDR_DONE,
// sets WHDR_INQUEUE until the device is done with it. Loop flags are
// ignored: every block plays once. A block need not hold whole frames; the
// bytes of consecutive blocks form one stream.
WINPORT_API MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);

// What the listener has heard since the device was opened or last reset:
// TIME_BYTES (u.cb) or TIME_SAMPLES (u.sample, frames); any other wType is
// answered in TIME_BYTES, with wType changed to say so. Devices with a clock
// of their own report the frames written minus what ALSA still holds
// (snd_pcm_delay); the clockless ones (null, file, the virtual device) the
// pacer's real-time clock. The count wraps at 2^32 like the Windows one.
WINPORT_API MMRESULT WINAPI waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt);

// Stops playback and returns every queued block as done (WOM_DONE) before
// it returns. Returns within a short wait whatever the device does: a device
// whose thread is stuck inside ALSA (a file PCM on a FIFO that nobody reads)
// is given up. Its blocks come back as done, reported from the calling
// thread, and the device fails every later write.
WINPORT_API MMRESULT WINAPI waveOutReset(HWAVEOUT hwo);

// Stops playback at once, where the listener is: the position stands still
// and no queued block plays until waveOutRestart. What the device had taken
// into its own buffer (ALSA's, the virtual device's) is dropped, so a pause
// that waveOutReset follows, as a player that stops at once does, loses
// nothing it would keep. MMSYSERR_NOTSUPPORTED for a file or null PCM,
// which has as good as played what it took.
WINPORT_API MMRESULT WINAPI waveOutPause(HWAVEOUT hwo);
// Plays on after waveOutPause (and does nothing on a device not paused).
WINPORT_API MMRESULT WINAPI waveOutRestart(HWAVEOUT hwo);

// Lets the device play out and closes it (WOM_CLOSE). WAVERR_STILLPLAYING,
// with the device left open, while blocks are queued. A device thread that
// does not finish within a short wait is left to end on its own; it makes
// no further callbacks and touches no block, so the caller may free both
// once this returns.
WINPORT_API MMRESULT WINAPI waveOutClose(HWAVEOUT hwo);

// Copies the text for a result code into pszText (cchText characters with
// the terminator). MMSYSERR_BADERRNUM for an unknown code.
WINPORT_API MMRESULT WINAPI waveOutGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);

// ---------------------------------------------------------------------------
// Waveform-audio input on ALSA capture PCMs.
//
// Device 0.. are the sound cards, WAVE_MAPPER is ALSA's "default" PCM; the
// environment variable ORX_WAVEIN_DEVICE names another ALSA PCM that every
// device id then opens (a file PCM with an `infile` feeds a known signal).
//
// Each open device has its own thread. Once started, it fills the added
// buffers in order and reports each full one through the callback with
// WIM_DATA (dwParam1 is the WAVEHDR*, dwBytesRecorded says how much it
// holds), WIM_OPEN first and WIM_CLOSE last. A device with no clock of its
// own (null, file) is paced at the format's real-time rate from
// waveInStart. While no buffer is queued the device holds what it captures
// in its own buffer (about two seconds) and loses the oldest past that. A
// device that goes away returns every queued buffer (the one being filled
// with what it holds) and fails later calls with MMSYSERR_NODRIVER.

typedef struct winport_wavein* HWAVEIN;
typedef HWAVEIN* LPHWAVEIN;

#define MAXPNAMELEN 32
typedef UINT MMVERSION;

typedef struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];  // the device's name, cut to fit
    DWORD dwFormats;            // WAVE_FORMAT_* bits of the standard formats
    WORD wChannels;
    WORD wReserved1;
} WAVEINCAPSA;
typedef WAVEINCAPSA* LPWAVEINCAPSA;

// WAVEINCAPSA.dwFormats: rate (1 = 11.025, 2 = 22.05, 4 = 44.1, 48 = 48 kHz),
// mono or stereo, 8 or 16 bits.
#define WAVE_FORMAT_1M08 0x00000001
#define WAVE_FORMAT_1S08 0x00000002
#define WAVE_FORMAT_1M16 0x00000004
#define WAVE_FORMAT_1S16 0x00000008
#define WAVE_FORMAT_2M08 0x00000010
#define WAVE_FORMAT_2S08 0x00000020
#define WAVE_FORMAT_2M16 0x00000040
#define WAVE_FORMAT_2S16 0x00000080
#define WAVE_FORMAT_4M08 0x00000100
#define WAVE_FORMAT_4S08 0x00000200
#define WAVE_FORMAT_4M16 0x00000400
#define WAVE_FORMAT_4S16 0x00000800
#define WAVE_FORMAT_48M08 0x00001000
#define WAVE_FORMAT_48S08 0x00002000
#define WAVE_FORMAT_48M16 0x00004000
#define WAVE_FORMAT_48S16 0x00008000

// Callback messages.
#define WIM_OPEN 0x3BE
#define WIM_CLOSE 0x3BF
#define WIM_DATA 0x3C0

typedef void(CALLBACK* LPWAVEINCALLBACK)(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance,
                                         DWORD_PTR dwParam1, DWORD_PTR dwParam2);

// Number of input devices (the sound cards; 1 when ORX_WAVEIN_DEVICE is set).
WINPORT_API UINT WINAPI waveInGetNumDevs(void);

// The name and formats of device uDeviceID (or WAVE_MAPPER, "Default device").
WINPORT_API MMRESULT WINAPI waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic);

// Opens the device for the PCM format, stopped. As waveOutOpen: CALLBACK_NULL
// or CALLBACK_FUNCTION, WAVE_FORMAT_QUERY only checks the format.
WINPORT_API MMRESULT WINAPI waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx,
                                       DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);

WINPORT_API MMRESULT WINAPI waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
// WAVERR_STILLPLAYING while the buffer is queued.
WINPORT_API MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);

// Queues a prepared buffer to be filled (WAVERR_UNPREPARED otherwise): clears
// WHDR_DONE and dwBytesRecorded, sets WHDR_INQUEUE until it comes back. Only
// whole frames are recorded into it.
WINPORT_API MMRESULT WINAPI waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);

// Starts capturing into the queued buffers (and those added later).
WINPORT_API MMRESULT WINAPI waveInStart(HWAVEIN hwi);
// Stops capturing: the buffer being filled comes back with what it holds;
// the empty ones stay queued. What was captured but not yet in a buffer is
// delivered first, so no sample before the stop is lost.
WINPORT_API MMRESULT WINAPI waveInStop(HWAVEIN hwi);
// Stops and returns every queued buffer as done; the position starts again
// from 0.
WINPORT_API MMRESULT WINAPI waveInReset(HWAVEIN hwi);
// WAVERR_STILLPLAYING, the device left open, while buffers are queued.
WINPORT_API MMRESULT WINAPI waveInClose(HWAVEIN hwi);

// The frames the device has captured since waveInStart (TIME_SAMPLES) or
// their bytes (TIME_BYTES, the answer to any other wType), including those
// not yet in a buffer: read together with the clock, it says when each
// frame was captured. Devices with a clock of their own report ALSA's
// position (frames read plus those waiting); the paced ones their real-time
// clock.
WINPORT_API MMRESULT WINAPI waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt);

WINPORT_API MMRESULT WINAPI waveInGetErrorTextA(MMRESULT mmrError, LPSTR pszText, UINT cchText);
