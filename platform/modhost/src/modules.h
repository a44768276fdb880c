#pragma once
// Editor modules: shared objects in the modules folder beside the program.

#include <mutex>
#include <string>
#include <vector>

#include "mh/interface.h"

namespace mh {

// The module file for a module name ("Name.dll" -> "Name.so"); empty for a
// name that could leave the modules folder (a slash, "..", nothing).
std::string moduleFileName(const std::string& name);

class ModuleLoader {
public:
    ModuleLoader(Logger& logger, std::string moduleDir)
        : logger_(logger), moduleDir_(std::move(moduleDir)) {}

    // Loads and starts the named modules; returns how many started.
    int load(const char** names, int count, bool required, Interface* iface);
    // Runs each started module's mh_module_uninit, last started first. The
    // modules stay mapped: code of theirs may still be referenced at exit.
    void uninitAll();

private:
    struct Loaded {
        std::string file;
        void* handle;
        mh_module_uninit_fn uninit;
    };

    bool loadOne(const std::string& name, bool required, Interface* iface);
    bool isLoaded(const std::string& file);

    Logger& logger_;
    const std::string moduleDir_;
    std::mutex mutex_;
    std::vector<Loaded> loaded_;
};

}  // namespace mh
