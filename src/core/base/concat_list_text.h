#pragma once

#include <QByteArray>
#include <QString>

// One path as FFmpeg reads it from a list file: after "file " in a concat-demuxer list, or as
// a whole line of a concatf list. Both read the path as one token (FFmpeg's av_get_token):
// unquoted, a backslash escapes the next character, a quote opens a quoted part and blanks at
// the ends are dropped, so "back\slash.mp4" would be read as "backslash.mp4". Inside single
// quotes every character is itself; a quote in the path closes the quotes, is written escaped
// and reopens them ("'it'\''s.mp4'").
// Outside Windows a backslash is a character of the name and stays one; on Windows it is a
// folder separator and is written as "/", which FFmpeg reads as the same separator.
// The path is written as given (UTF-8); callers refuse line breaks, which end a list entry.
QByteArray concat_list_quoted_path(const QString &path);
