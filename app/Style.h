#pragma once

#include <QString>

// Applies a visual style carried as a resource, by the resource's name (for
// example "WINDOWSDARK"): a base Qt style, a palette and a little style sheet,
// with the page frames of the window's page control (4 px a side).
// A missing or unreadable style is reported in the error box and the program
// keeps the default look. Returns whether the style was applied.
bool applyStyle(const QString &resourceName);
