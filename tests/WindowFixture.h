#pragma once

// The window of the window tests, as the program makes it: one fresh window
// and data module per test, which the program's globals point at, training
// with a fixed seed on a fixed today.

#include "WindowGlobals.h"
#include "WindowTestAccess.h"
#include "app/Look.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "data/Dm.h"

#include <QApplication>
#include <QDate>

#include <memory>
#include <optional>

// The day every window test calls today: 15 August 2024.
inline const QDate kToday(2024, 8, 15);

struct WindowFixture {
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TtavoF> form;
    std::optional<Globals> globals;

    // The program's font and dark style, as it starts; once per test program.
    static bool styleAsTheProgram()
    {
        QApplication::setFont(windowFont());
        return applyStyle(QStringLiteral("WINDOWSDARK"));
    }

    // A fresh window and module. hiddenTabs: the tabs built as right after
    // the first frame, before the module is linked (the program links first
    // and builds after, so the grid must link in either order).
    void openWindow(bool hiddenTabs = true)
    {
        form = std::make_unique<TtavoF>();
        module = std::make_unique<Tdm>();
        globals.emplace(form.get(), module.get());
        if (hiddenTabs)
            WindowTestAccess::buildHiddenTabs(*form);
        form->linkDataSource(*module);
        form->setTrainingSeed(7);
        form->setToday([] { return kToday; });
    }

    void closeWindow()
    {
        form.reset();
        module.reset();
        globals.reset();
    }
};
