#pragma once
// MH_API marks the host's own interface: exported by the host library
// (built with MH_BUILDING_HOST), imported by everyone who calls it.
// MH_EXPORT marks what a module or library exports itself, such as a
// module's mh_module_init.
#if defined(_WIN32)
#define MH_EXPORT __declspec(dllexport)
#if defined(MH_BUILDING_HOST)
#define MH_API __declspec(dllexport)
#else
#define MH_API __declspec(dllimport)
#endif
#else
#define MH_EXPORT __attribute__((visibility("default")))
#define MH_API MH_EXPORT
#endif
