#pragma once

// The friend seam of the browser host: whether it has made the web view,
// and what the engine shows there.

#include "browser/BrowserHost.h"
#include "browser/BrowserView.h"

#include <QUrl>
#include <QVariant>

struct BrowserHostTestAccess {
    static bool viewMade(const BrowserHost &host) { return host.FView != nullptr; }

    // The address as the engine's own view, a widget right inside the host's
    // view, reports it (its "url" property), so the test needs no link to the
    // engine; empty before the view exists.
    static QUrl shownUrl(const BrowserHost &host)
    {
        if (!host.FView)
            return {};
        const QVariant url = engineViewProperty(host, "url", QMetaType::fromType<QUrl>());
        if (!url.isValid())
            qFatal("the web view holds no widget with a url property");
        return url.toUrl();
    }

    // The page's title as the engine's own view reports it; empty before
    // the view exists.
    static QString shownTitle(const BrowserHost &host)
    {
        return host.FView ? engineViewProperty(host, "title", QMetaType::fromType<QString>()).toString() : QString();
    }

private:
    // The property of that type of the widget right inside the host's view
    // that has it, or an invalid value.
    static QVariant engineViewProperty(const BrowserHost &host, const char *name, QMetaType type)
    {
        for (const QWidget *w : host.FView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (QVariant value = w->property(name); value.metaType() == type)
                return value;
        }
        return {};
    }
};
