#pragma once
// Log entries are HTML fragments; a terminal gets them as text: the font
// colours as terminal colours (when colours is set), every link as its text
// followed by its target in brackets, entities resolved.

#include <QString>

QString RenderLogHtml(const QString& html, bool colours);

// The terminal's highlight around matched text, or «» where colours are off.
QString Highlight(const QString& text, bool colours);
