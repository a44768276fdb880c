/*
 * Loads modules by name from one folder, starts them and later stops them in reverse order. load
 * passes each name to loadOne, which turns it into a file path, maps the file, calls its entry
 * point and records it in loaded_ once it has started. uninitAll empties that list and calls the
 * recorded exit functions. mutex_ guards only the list and is not held while module code runs, so
 * a module may call back into the loader.
 */
#include "modules.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace mh {
namespace {

bool endsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - tail.size(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char can hold.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::string moduleFileName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    // The ending is matched in any case: "Tools.DLL" becomes "Tools.so", "Tools" gains ".so", and
    // "Tools.SO" stays as it is.
    if (endsWithNoCase(name, ".dll")) return name.substr(0, name.size() - 4) + ".so";
    if (endsWithNoCase(name, ".so")) return name;
    return name + ".so";
}

int ModuleLoader::load(const char** names, int count, bool required, Interface* iface) {
    int started = 0;
    for (int i = 0; names && i < count; ++i) {
        // A null entry becomes an empty name, which loadOne refuses and logs. One failure does not
        // stop the names after it.
        if (loadOne(names[i] ? names[i] : "", required, iface)) ++started;
    }
    return started;
}

bool ModuleLoader::isLoaded(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(loaded_.begin(), loaded_.end(),
                       [&](const Loaded& m) { return m.file == file; });
}

bool ModuleLoader::loadOne(const std::string& name, bool required, Interface* iface) {
    const std::string file = moduleFileName(name);
    if (file.empty()) {
        logger_.log(2, "mh", __FILE__, __LINE__, "module name \"%s\" refused", name.c_str());
        return false;
    }
    const std::string path = moduleDir_ + "/" + file;
    // A module already running is neither started again nor counted by load.
    if (isLoaded(path)) {
        logger_.log(4, "mh", __FILE__, __LINE__, "module %s is already loaded", path.c_str());
        return false;
    }
    struct stat st {};
    // Checked ahead of dlopen to tell an absent file from a broken one. `required` only raises the
    // log level of this message; the result is false either way.
    if (stat(path.c_str(), &st) != 0) {
        logger_.log(required ? 2 : 4, "mh", __FILE__, __LINE__, "module %s not found",
                    path.c_str());
        return false;
    }
    // A module that fails below stays mapped: its static initialisers may
    // have registered host slots that the host writes to at shutdown.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes unresolved functions fail at this point instead of at their first call.
    if (!handle) {
        const char* why = dlerror();
        logger_.log(2, "mh", __FILE__, __LINE__, "module %s cannot be loaded: %s", path.c_str(),
                    why ? why : "unknown error");
        return false;
    }
    // Clears any older error, so that the dlerror after dlsym speaks of this lookup.
    dlerror();
    auto init = reinterpret_cast<mh_module_init_fn>(dlsym(handle, "mh_module_init"));
    if (!init) {
        const char* why = dlerror();
        logger_.log(2, "mh", __FILE__, __LINE__, "module %s has no entry point: %s", path.c_str(),
                    why ? why : "mh_module_init missing");
        return false;
    }
    // The exit function is optional; uninitAll skips a null one.
    auto uninit = reinterpret_cast<mh_module_uninit_fn>(dlsym(handle, "mh_module_uninit"));
    const int result = init(iface);
    // Returning before the module is recorded means its exit function is not called.
    if (result != 0) {
        logger_.log(2, "mh", __FILE__, __LINE__, "module %s refused to start (%d)", path.c_str(),
                    result);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loaded_.push_back({path, handle, uninit});
    }
    logger_.log(4, "mh", __FILE__, __LINE__, "module %s started", path.c_str());
    return true;
}

void ModuleLoader::uninitAll() {
    std::vector<Loaded> modules;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the list over first releases the lock before module code runs, and a second call
        // finds nothing to do. isLoaded answers false for these modules from here on.
        modules.swap(loaded_);
    }
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        if (it->uninit) it->uninit();
    }
}

}  // namespace mh
