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
        for (const QWidget *w : host.FView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QVariant url = w->property("url");
            if (url.metaType() == QMetaType::fromType<QUrl>())
                return url.toUrl();
        }
        qFatal("the web view holds no widget with a url property");
    }

    // The page's title as the engine's own view reports it; empty before
    // the view exists.
    static QString shownTitle(const BrowserHost &host)
    {
        if (!host.FView)
            return {};
        for (const QWidget *w : host.FView->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QVariant title = w->property("title");
            if (title.metaType() == QMetaType::fromType<QString>())
                return title.toString();
        }
        return {};
    }
};
