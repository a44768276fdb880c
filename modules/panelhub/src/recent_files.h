#pragma once
// File ▸ Open Recent: the last movies that opened, newest first, kept in the
// settings ("recent.files", one path per line).

#include <QString>
#include <QStringList>

namespace mh {
class Settings;
}

namespace panelhub {

class RecentFiles {
public:
    static constexpr int kLimit = 10;

    // Reads the list; without settings it lives for this run only.
    explicit RecentFiles(mh::Settings* settings);

    const QStringList& paths() const { return paths_; }
    // Puts the path first (once), keeps the newest kLimit, and stores the list.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();
    // Takes out the files that are gone; returns them.
    QStringList pruneMissing();

private:
    void store();

    mh::Settings* settings_;
    QStringList paths_;
};

}  // namespace panelhub
