#pragma once

class QLabel;

// What screen readers learn about the window's controls beyond Qt's own
// interfaces: the window is a window, the drawing a picture, the chart a
// chart, and each value label speaks with its caption.
//
// Installs the interfaces' factory; only the first call does anything.
void installAccessibleControls();

// Ties a value label to the fixed caption beside it. A reader hears the
// value as "caption value", whatever text it shows later, and the two report
// each other as label and labelled. (A buddy would do the same, but a buddy
// is where a caption's access key sends the focus, and a value takes none.)
void tieToCaption(QLabel *value, QLabel *caption);
