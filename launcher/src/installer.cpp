#include "installer.h"

#include <QString>

#include "mh/cache_dirs.h"
#include "mh/interface.h"
#include "module_guard.h"

MH_DECLARE_SLOT()

namespace orx {

int runUninstall() {
    QString path;
    bool found = false;
    std::string stored = mh_iface->settings->get(mh::kThumbnailCacheDirKey, &found);
    if (found) {
        const char* interned = mh_iface->settings->intern(stored);
        stored.clear();
        path = QString::fromUtf8(interned ? interned : "");
    } else {
        mh_iface->settings->set(mh::kThumbnailCacheDirKey, "");
    }
    if (path.isEmpty()) path = QString::fromStdString(mh::defaultThumbnailCacheDir());

    const QByteArray utf8 = path.toUtf8();
    // The path comes from a setting that the user can edit, so it may name
    // any folder: the host deletes it only when it carries the marker that
    // the cache wrote on creating it (and never the root, the home folder or
    // the program's), and logs what it left and why.
    mh_iface->system->removeCacheDir(utf8.constData());
    MH_LOG(5, "--- uninstall,清除缓存目录：%s", utf8.constData());

    mh_iface->settings->clear();
    mh_iface->settings->save();
    MH_LOG(2, "------ uninstall: 卸载，清除配置");
    return 0;
}

int runInstall(const std::string& appDir) {
    MH_LOG(2, "------ install: 安装后第一次运行");
    purgeModuleDirectory(appDir);
    return 0;
}

}  // namespace orx
