#include "slot_registry.h"

#include <mutex>
#include <vector>

#include "mh/interface.h"

namespace mh::slots {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<Interface**> slots;
    Interface* iface = nullptr;
};

// Registrations arrive during other libraries' static initialisation, so the
// registry is built on first use; it is never destroyed because slots may
// still register or be read while static objects are torn down at exit.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void publish(Interface* iface) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.iface = iface;
    for (Interface** slot : r.slots) *slot = iface;
}

void withdraw() { publish(nullptr); }

Interface* current() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.iface;
}

}  // namespace mh::slots

extern "C" int __Init_CD_Later__(mh::Interface** slot) {
    if (!slot) return -1;
    auto& r = mh::slots::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.slots.push_back(slot);
    *slot = r.iface;
    return 0;
}
