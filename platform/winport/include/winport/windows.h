// The part of the Windows base API that this code base calls, on Linux.
//
// Types keep their Windows widths (DWORD is 32 bits, pointer-sized types
// follow the pointer), so code written for the Windows API compiles unchanged.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <wchar.h>

#define WINPORT_API_CPP __attribute__((visibility("default")))
#define WINPORT_API extern "C" WINPORT_API_CPP

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef DWORD* LPDWORD;
typedef void* LPVOID;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

// A recursive lock: the owning thread may enter it again and must leave it as
// often as it entered.
typedef struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
} CRITICAL_SECTION;
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

WINPORT_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
WINPORT_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
WINPORT_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
WINPORT_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
WINPORT_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Suspends the calling thread for at least the given number of milliseconds;
// 0 gives up the rest of the time slice.
WINPORT_API void WINAPI Sleep(DWORD milliseconds);

// File system flags reported by GetVolumeInformationW.
#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004

// Describes the volume whose root is given ("C:\\" is the filesystem that
// holds "/"; a null root means the same). Every output may be null; name
// buffers receive zero-terminated texts and their sizes count characters.
// Returns FALSE for any other root, for a buffer too small, or when the
// volume cannot be read.
WINPORT_API BOOL WINAPI GetVolumeInformationW(LPCWSTR rootPathName, LPWSTR volumeNameBuffer,
                                              DWORD volumeNameSize, LPDWORD volumeSerialNumber,
                                              LPDWORD maximumComponentLength,
                                              LPDWORD fileSystemFlags, LPWSTR fileSystemNameBuffer,
                                              DWORD fileSystemNameSize);
