#pragma once
// Where the desktop program finds the moderation history it shows.

#include <QString>

// The forum being moderated: the one set in the main window, else the one
// the account last set.
QString ModeratedForumName();

#include <memory>

class CHistoryDatabase;

// Opens the history at path for reading forumName (every forum when
// empty). A missing file is no history yet: null, and no file is made for
// it. Null with problem set when it cannot be opened; a damaged file is
// moved aside by the opening, and problem says where.
std::unique_ptr<CHistoryDatabase> OpenHistoryToRead(const QString& path, const QString& forumName, QString& problem);
