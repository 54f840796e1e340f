#pragma once

#include "projects/Project.h"

#include <QString>

// The texts of a row of the sidebar's project list that are not drawn from the project's own fields.
namespace ProjectRowText {

// What assistive technologies read for the row: name, summary and, for a project in progress, "In
// progress", joined with commas; empty parts left out.
QString accessibleText(const Project &project);
// The badge of a project in progress.
QString inProgressText();

} // namespace ProjectRowText
