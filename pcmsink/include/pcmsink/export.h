#pragma once
#define PCMSINK_EXPORT __attribute__((visibility("default")))
