#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Decodes a request path for routing. Refuses (returns none) anything that could step outside the
// content folder or confuse a file lookup: a path not starting with "/", encoded "/" or "\" (%2F, %5C),
// NUL or other control characters (raw or %00...), backslashes, "." and ".." segments (also when
// written as %2E), invalid percent escapes and invalid UTF-8.
std::optional<QString> decodeRequestPath(const QByteArray &encodedPath);

// True for a file name the website serves from videos/: letters, digits, ".", "_" and "-", not
// starting with a dot, ending in ".mp4".
bool isServableVideoName(const QString &name);

// The canonical path of relativePath inside contentDirectory when it names an existing regular file
// that really lies inside the folder (symbolic links leading out are refused); otherwise none.
std::optional<QString> resolveContentFile(const QString &contentDirectory, const QString &relativePath);
