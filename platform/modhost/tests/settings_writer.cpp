// A second process that shares a settings file:
//
//   modhost_settings_writer <file> <prefix> <count> [<stop-at>]
//
// Writes <count> keys "<prefix>.<i>" = "<i>", one set and save each. With <stop-at>,
// the writer stops itself (SIGSTOP) inside the write of key <stop-at>, with
// the lock held and its new file complete but not yet renamed: where a
// debugger, a suspended laptop or a kill catches a writer at the worst time.
// The exit code is 0 when every key was saved.

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "intern_pool.h"
#include "settings_store.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    mh::InternPool pool;
    mh::SettingsStore store(argv[1], pool);
    const std::string prefix = argv[2];
    const int count = std::atoi(argv[3]);
    const int stopAt = argc == 5 ? std::atoi(argv[4]) : -1;
    // The store writes on its own thread; each key is saved on its own, so
    // that the write of key <stop-at> can be told from the others.
    std::atomic<int> current{0};
    store.setBeforeReplace([&current, stopAt] {
        if (current == stopAt) std::raise(SIGSTOP);
    });
    bool saved = true;
    for (; current < count; ++current) {
        store.set((prefix + "." + std::to_string(current)).c_str(),
                  std::to_string(current).c_str());
        saved = store.save() && saved;
    }
    return saved ? 0 : 1;
}
