// A library that the tests load with dlopen after the host started.

#include "mh/modhost.h"

MH_DECLARE_SLOT();

extern "C" MH_EXPORT mh::Interface* mh_test_late_slot() { return mh_iface; }
