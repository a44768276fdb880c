// Editor modules for the loader tests, one per MH_TEST_MODULE kind:
// a good one, one without an entry point and one that refuses to start.

#include "mh/modhost.h"

MH_DECLARE_SLOT();

#if MH_TEST_MODULE_GOOD
extern "C" MH_EXPORT int mh_module_init(mh::Interface* iface) {
    // The module's own slot was filled when the library was loaded.
    iface->appInfo->setValue("good.slotFilled", mh::Value(mh_iface == iface), 0);
    iface->commands->add("good.echo", [](const mh::Value& v) { return mh::ValueList{v}; });
    MH_LOG(4, "good module started");
    return 0;
}

extern "C" MH_EXPORT void mh_module_uninit() { mh_iface->settings->set("good.uninit", "1"); }
#elif MH_TEST_MODULE_REFUSING
extern "C" MH_EXPORT int mh_module_init(mh::Interface*) { return 1; }
#else
extern "C" MH_EXPORT int some_other_function() { return 0; }
#endif
