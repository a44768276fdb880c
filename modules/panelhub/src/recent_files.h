#pragma once
// File ▸ Open Recent: the last movies that opened, newest first, kept in the
// settings ("recent.files", one path per line). The list is a list-valued
// setting: each open and removal is merged into the list that the settings
// file holds when it is written, so two instances keep each other's movies.

#include <QString>
#include <QStringList>
#include <string>

namespace mh {
class Settings;
}

namespace panelhub {

class RecentFiles {
public:
    static constexpr int kLimit = 10;

    // Reads the list; without settings it lives for this run only.
    explicit RecentFiles(mh::Settings* settings);

    // As the settings hold it now: with what other instances added once this
    // one has written its own change.
    QStringList paths() const;
    // Puts the path first (once), keeps the newest kLimit, and stores the list.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();
    // Takes out the files that are gone; returns them.
    QStringList pruneMissing();

private:
    mh::Settings* settings_;
    std::string local_;  // the list when there are no settings
};

}  // namespace panelhub
