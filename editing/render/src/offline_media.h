#pragma once
// Clips whose file is not there (moved, renamed, on a disk not mounted): the
// preview draws each as a black picture in the clip's place with a label
// naming the file, and keeps it silent, so the rest of the project plays on;
// an export names them all and refuses.
#include <QImage>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "orxt/project.h"
#include "render/status.h"

namespace orxr {

// The local files of the project's movie, picture and sound clips that do
// not exist, each once, in the order the tracks name them.
std::vector<std::string> missingMediaFiles(const orxt::Project& project,
                                           const std::string& baseDir);

// The refusal of an export (or any render that must not leave a clip out).
Status offlineRefusal(const std::vector<std::string>& files);

class OfflinePictures {
public:
    // "Media offline: NAME" in white on black, the size of the frame; drawn
    // once per file. Without a QGuiApplication (no fonts) just black.
    const QImage& pictureFor(const std::string& path, int width, int height);

private:
    std::map<std::string, QImage> pictures_;
};

}  // namespace orxr
