/*
 * Keeps a list of file paths as one text, in the settings when there are any and otherwise in
 * local_. No parsed copy is held: paths() splits the current text on each call, and the other
 * methods change that text directly.
 */
#include "recent_files.h"

#include <QFileInfo>

#include "mh/interface.h"
#include "mh/setting_list.h"

namespace panelhub {
namespace {

constexpr char kKey[] = "recent.files";

}  // namespace

RecentFiles::RecentFiles(mh::Settings* settings) : settings_(settings) {
    if (!settings_) return;
    bool found = false;
    settings_->get(kKey, &found);
    if (!found) settings_->set(kKey, "");
}

QStringList RecentFiles::paths() const {
    const std::string text = settings_ ? settings_->get(kKey, nullptr) : local_;
    QStringList out;
    for (const std::string& entry : mh::setting_list::entries(text)) {
        // The limit is applied on reading too: a stored text with 12 entries yields its first 10.
        if (out.size() == kLimit) break;
        out << QString::fromStdString(entry);
    }
    return out;
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty()) return;
    const std::string entry = path.toStdString();
    if (settings_)
        settings_->putFirst(kKey, entry.c_str(), kLimit);
    else
        local_ = mh::setting_list::putFirst(local_, entry, kLimit);
}

void RecentFiles::remove(const QString& path) {
    const std::string entry = path.toStdString();
    if (settings_)
        settings_->removeEntry(kKey, entry.c_str());
    else
        local_ = mh::setting_list::without(local_, entry);
}

void RecentFiles::clear() {
    if (settings_)
        settings_->set(kKey, "");
    else
        local_.clear();
}

QStringList RecentFiles::pruneMissing() {
    QStringList gone;
    // Missing paths are collected first and removed afterwards, each removal rewriting the stored
    // text. Entries beyond kLimit are not examined.
    for (const QString& path : paths())
        if (!QFileInfo::exists(path)) gone << path;
    for (const QString& path : gone) remove(path);
    return gone;
}

}  // namespace panelhub
