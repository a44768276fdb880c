#include "recent_files.h"

#include <QFileInfo>

#include "mh/interface.h"

namespace panelhub {
namespace {

constexpr char kKey[] = "recent.files";

}  // namespace

RecentFiles::RecentFiles(mh::Settings* settings) : settings_(settings) {
    if (!settings_) return;
    bool found = false;
    const std::string text = settings_->get(kKey, &found);
    if (!found) settings_->set(kKey, "");
    for (const QString& path : QString::fromUtf8(text.c_str()).split('\n', Qt::SkipEmptyParts))
        if (!paths_.contains(path) && paths_.size() < kLimit) paths_ << path;
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty() || (!paths_.isEmpty() && paths_.front() == path)) return;
    paths_.removeAll(path);
    paths_.prepend(path);
    while (paths_.size() > kLimit) paths_.removeLast();
    store();
}

void RecentFiles::remove(const QString& path) {
    if (paths_.removeAll(path) > 0) store();
}

void RecentFiles::clear() {
    paths_.clear();
    store();
}

QStringList RecentFiles::pruneMissing() {
    QStringList gone;
    for (const QString& path : paths_)
        if (!QFileInfo::exists(path)) gone << path;
    for (const QString& path : gone) paths_.removeAll(path);
    if (!gone.isEmpty()) store();
    return gone;
}

void RecentFiles::store() {
    if (settings_) settings_->set(kKey, paths_.join('\n').toUtf8().constData());
}

}  // namespace panelhub
