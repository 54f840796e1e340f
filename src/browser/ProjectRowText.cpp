#include "browser/ProjectRowText.h"

#include <QCoreApplication>
#include <QStringList>

namespace ProjectRowText {

QString accessibleText(const Project &project)
{
    QStringList parts{project.name, project.summary};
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
