#pragma once
#define MH_EXPORT __attribute__((visibility("default")))
