#pragma once

// The friend seam of the main window: the state that the window keeps to
// itself, and its steps, for tests.

#include "app/tavoU.h"

struct WindowTestAccess {
    // The network of the last training run, or none.
    static TVelFann *network(const TtavoF &form) { return form.VelFann.get(); }
    // The number of records of the last completed import.
    static std::int32_t datano(const TtavoF &form) { return form.idatano; }
    // The controls of the ﾌﾞﾗｳｻﾞ and 読込ﾃﾞｰﾀ tabs, made as right after the
    // first frame, without the set-up.
    static void buildHiddenTabs(TtavoF &form) { form.buildHiddenTabs(); }
    // Makes the window's platform window anew, as Qt does when a control
    // needs another kind of surface (the web engine's view, on X11).
    static void remakePlatformWindow(TtavoF &form)
    {
        form.destroy();
        form.create();
        form.show();
    }
};
