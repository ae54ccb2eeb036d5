#pragma once

#include "data/FileText.h"

#include <QString>

#include <string_view>

// A web page where a CSV was expected (the agency answers a request for too
// much data with one): after blanks it starts with "<", and its first 4 KB
// hold one of a page's own tags. Pure.
bool isWebPage(std::string_view text);

// What a page says of itself, for a message: its title, or else the first
// sentence of its text (tags, scripts and styles left out, the usual
// character references resolved); at most 60 characters, printable.
QString pageWords(std::string_view page, TextEncoding encoding);
