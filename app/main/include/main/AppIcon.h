#pragma once
// The program's icon, for its windows and the notification area. It is
// drawn rather than shipped as a file, so the program needs nothing beside
// its executable to look like itself.

#include <QIcon>

QIcon AppIcon();
