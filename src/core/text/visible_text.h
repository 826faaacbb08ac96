#pragma once

#include <QString>
#include <QStringView>

namespace brevolta {

// A name as the file tree and the status panes show it: every character that would break the
// line, move the text on or not show at all is written as an escape, as `ls -b` writes it: a
// line feed "\n", a tab "\t", a carriage return "\r" (and "\a", "\b", "\v", "\f"), the other
// ASCII control characters and DEL in octal ("\033", "\177"), and the other control characters
// and the line and paragraph separators by their code ("\u2028"). Every font draws these, where
// the Unicode control pictures are missing from the usual ones. A name without such characters
// shows as it is, a backslash in it too. Only for showing: the file is opened and saved by its
// real name.
QString visibleText(QStringView text);

}  // namespace brevolta
