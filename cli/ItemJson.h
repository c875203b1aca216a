#pragma once
// A forum object as one JSON line, keyed by the member names of the objects.

#include <forumlink/TBObject.h>

#include <QString>

// rawSource only when raw is set: it repeats the whole source of the item.
QString ItemJson(const TBObject& item, bool raw);
