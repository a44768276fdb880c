#pragma once
// Trackdesk's user-visible texts go through the process translator under the
// context "Trackdesk"; the disambiguation is the catalogue id
// ("Trackdesk.<id>" in language/*.ini).

#include <QCoreApplication>
#include <QString>

namespace trackdesk {

inline QString translated(const char* source, const char* id) {
    return QCoreApplication::translate("Trackdesk", source, id);
}

}  // namespace trackdesk
