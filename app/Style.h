#pragma once

#include <QString>

// Applies a visual style carried as a resource, by the resource's name (for
// example "WINDOWSDARK"): a base Qt style, a palette and a little style sheet,
// with the page frames of the window's page control (4 px a side).
// A missing or unreadable style is reported in the error box and the program
// keeps the default look. Returns whether the style was applied.
// Given gridSheet, the style sheet is handed back instead of applied to the
// whole application: it only concerns the grid's titles, its lines and its
// tooltips (other tooltips take their colours from the palette), and an
// application-wide sheet wraps and re-polishes every widget, so the
// program gives it to the grid alone.
bool applyStyle(const QString &resourceName, QString *gridSheet = nullptr);
