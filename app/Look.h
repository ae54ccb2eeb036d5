#pragma once

// The program's look beyond the style: its font, its language and its icon.

#include <QFont>
#include <QIcon>

// The font of every control: "ＭＳ ゴシック" where it exists, else IPAGothic, 23 px.
QFont windowFont();

// Asks for Japanese first among the languages of the user interface, so that
// what Qt names in them (the file types in its file dialog) reads as on a
// Japanese system. Date and number formats stay the user's. Called at
// start-up, before the application object exists.
void preferJapanese();

// Loads Qt's own Japanese translations, its widgets' (qtbase) and the web
// engine's, where they are installed; the application owns them.
void installJapaneseTranslations();

// The program's icon in its twelve sizes, from the resource ":/icons" that
// the executable carries.
QIcon programIcon();
