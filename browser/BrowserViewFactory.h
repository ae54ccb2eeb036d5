#pragma once

// Where the host's view comes from. The build chooses one of two: the web
// engine's module (EngineModule.cpp), or, where the program is built without
// the engine, a view that opens pages in the user's own browser
// (SystemBrowserView.cpp).

#include "browser/BrowserView.h"

#include <QString>

class QWidget;

// Makes the view as a child of parent. Throws TavoError with a Japanese
// message when it cannot (the engine's module missing or broken).
BrowserView *makeBrowserView(QWidget *parent, const BrowserHooks &hooks);

// Whether making the view loads the web engine: the host then makes it on
// the first navigation; otherwise at once, so the tab explains itself.
extern const bool browserViewLoadsEngine;

// Where the engine's module is loaded from (tests); an empty text restores
// the places beside the executable. No effect without the engine.
void setBrowserModuleDirectory(const QString &directory);
