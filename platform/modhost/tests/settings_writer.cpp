// Writes <count> keys "<prefix>.<i>" = "<i>" into a settings file, one set each,
// standing in for a second process that shares the file.

#include <cstdlib>
#include <string>

#include "intern_pool.h"
#include "settings_store.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    mh::InternPool pool;
    mh::SettingsStore store(argv[1], pool);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i)
        store.set((std::string(argv[2]) + "." + std::to_string(i)).c_str(), std::to_string(i).c_str());
    return 0;
}
