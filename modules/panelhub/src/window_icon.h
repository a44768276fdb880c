#pragma once
// The application's icon, drawn rather than shipped as a file: a frame of film
// with a play mark, sharp at every size a desktop asks for.

#include <QIcon>

namespace panelhub {

QIcon applicationIcon();

}  // namespace panelhub
