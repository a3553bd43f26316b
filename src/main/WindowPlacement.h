#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where a window of the given frame goes so that all of it lies on the available screen
// areas: unchanged when it already does (across several screens too); otherwise moved the
// least distance onto the screen it overlaps most, or onto the nearest screen when it
// overlaps none. A frame larger than that screen keeps its top left corner on it.
QPoint PositionOnScreens(const QRect& frame, const QList<QRect>& availableScreens);
