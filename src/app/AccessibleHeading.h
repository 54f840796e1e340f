#pragma once

class QLabel;

// Marks a label as a heading for assistive technologies (accessible role Heading, name = the label's
// text). Call before the label is first shown.
void markAccessibleHeading(QLabel *label);

// Whether the label was marked as a heading.
bool isAccessibleHeading(const QLabel *label);
