#include "browser/ProjectRowText.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ProjectRowText {

QString shownText(const QString &text, qsizetype maximumLength)
{
    if (text.size() <= maximumLength)
        return text;
    if (maximumLength <= 1)
        return QStringLiteral("…").left(maximumLength);
    // The finder analyses the whole string it is given, so it gets only the start of a long text, with
    // enough after the cut for the boundary there to be decided as in the whole text.
    const qsizetype limit = maximumLength - 1; // room for the ellipsis
    const QString start = text.left(limit + 16);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, start);
    graphemes.setPosition(limit);
    qsizetype cut = graphemes.isAtBoundary() ? limit : graphemes.toPreviousBoundary();
    // Blanks before the ellipsis would read as a gap.
    while (cut > 0 && start.at(cut - 1).isSpace())
        --cut;
    return start.left(std::max<qsizetype>(cut, 0)) + QStringLiteral("…");
}

QString accessibleText(const Project &project)
{
    QStringList parts{shownName(project.name), shownSummary(project.summary)};
    if (project.isCurrent)
        parts.append(inProgressText());
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString inProgressText()
{
    return QCoreApplication::translate("ProjectRowText", "In progress");
}

} // namespace ProjectRowText
