#pragma once
// Text from the forum goes to the moderator's terminal. Control characters in
// it could move the cursor, clear the screen, retitle the window or hide the
// lines around it, so they are shown as U+FFFD; line breaks and tabs stay.

#include <QString>

// One character for one, so that positions into the text still hold.
QString TerminalSafe(QString text);
