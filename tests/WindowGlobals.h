#pragma once

#include "app/tavoU.h"
#include "data/Dm.h"

// The program's globals point at a test's window and data module until the
// guard goes, however the test ended.
class Globals {
public:
    Globals(TtavoF *form, Tdm *module)
    {
        tavoF = form;
        dm = module;
    }
    ~Globals()
    {
        tavoF = FOldForm;
        dm = FOldModule;
    }
    Globals(const Globals &) = delete;
    Globals &operator=(const Globals &) = delete;

private:
    TtavoF *FOldForm = tavoF;
    Tdm *FOldModule = dm;
};
