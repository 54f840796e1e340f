#pragma once

#include "projects/Project.h"

#include <QString>

// The texts of a row of the sidebar's project list that are not drawn from the project's own fields,
// and the bounds on the project texts that the browser lays out.
namespace ProjectRowText {

// The most characters of a project's name, summary or technology name that the sidebar rows and the
// detail pane lay out. Laying out text costs time in proportion to its length on every measure and
// paint; a longer text is cut (shownText) so that a project with an enormous field cannot stall the
// window. Search still reads the whole texts.
inline constexpr qsizetype shownNameLength = 200;
inline constexpr qsizetype shownSummaryLength = 2000;

// `text` unchanged when it has at most `maximumLength` characters (UTF-16 code units); otherwise its
// start, cut at a boundary between user-perceived characters (never inside a surrogate pair, a letter
// with its marks or an emoji sequence), followed by "…", at most `maximumLength` characters in all.
QString shownText(const QString &text, qsizetype maximumLength);
inline QString shownName(const QString &name)
{
    return shownText(name, shownNameLength);
}
inline QString shownSummary(const QString &summary)
{
    return shownText(summary, shownSummaryLength);
}

// What assistive technologies read for the row: name, summary and, for a project in progress, "In
// progress", joined with commas; empty parts left out; name and summary cut as shown.
QString accessibleText(const Project &project);
// The badge of a project in progress.
QString inProgressText();

} // namespace ProjectRowText
