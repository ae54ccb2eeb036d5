/*
 * Builds the application's look from a JSON object in a Qt resource: its "base" names a Qt style,
 * which is wrapped in TPageControlStyle, its "palette" and "disabled" objects map colour role
 * names to colours, and its "styleSheet" text is applied or handed back. Any failure along the way
 * leaves the wrapper over the default style and reports the error.
 */
#include "app/Style.h"
#include "app/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

namespace {

// Tab widgets frame each page 4 px a side under a tab row 31 px high, so
// that a page of the window's 904 x 601 page control is 896 x 562. Qt's
// styles frame it 2 px a side under a row as high as the font makes it.
class TPageControlStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    static constexpr int kPageFrame = 4;
    static constexpr int kTabRow = 31;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        // Only the height of north tabs is replaced; every other size is the base style's answer.
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
        if (type == CT_TabBarTab && tab && tab->shape == QTabBar::RoundedNorth) {
            // The tab reaches into the pane by the overlap.
            s.setHeight(kTabRow + pixelMetric(PM_TabBarBaseOverlap, option, widget));
        }
        return s;
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option);
        if (element == SE_TabWidgetTabContents && frame && frame->shape == QTabBar::RoundedNorth) {
            return QProxyStyle::subElementRect(SE_TabWidgetTabPane, option, widget)
                .adjusted(kPageFrame, kPageFrame, -kPageFrame, -kPageFrame);
        }
        // Other elements and tab shapes keep the base style's rectangles.
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

// Sets each role named by a key to the colour its value parses to; the first unknown role name or
// invalid colour returns false with earlier roles already set, and an empty or missing object
// returns true.
bool setRoles(QPalette &palette, QPalette::ColorGroup group, const QJsonObject &colours)
{
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        bool ok = false;
        const int role = roles.keyToValue(it.key().toLatin1().constData(), &ok);
        const QColor colour(it.value().toString());
        if (!ok || !colour.isValid())
            return false;
        if (group == QPalette::All)
            palette.setColor(static_cast<QPalette::ColorRole>(role), colour);
        else
            palette.setColor(group, static_cast<QPalette::ColorRole>(role), colour);
    }
    return true;
}

} // namespace

bool applyStyle(const QString &resourceName, QString *gridSheet)
{
    QFile file(QLatin1Char(':') + resourceName);
    const QJsonObject theme =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    const QString name = theme.value(QStringLiteral("name")).toString(resourceName);
    QStyle *base = theme.isEmpty() ? nullptr : QStyleFactory::create(theme.value(QStringLiteral("base")).toString());
    QPalette palette;
    // The disabled group is filled after All, so its colours override those set for every group.
    if (!base || !setRoles(palette, QPalette::All, theme.value(QStringLiteral("palette")).toObject())
        || !setRoles(palette, QPalette::Disabled, theme.value(QStringLiteral("disabled")).toObject())) {
        delete base;
        // The default look, with the window's page frames all the same.
        QApplication::setStyle(new TPageControlStyle);
        dialogs::showError(QStringLiteral("ｽﾀｲﾙ「%1」(ﾘｿｰｽ %2)を読み込めません｡標準の外観で続けます｡")
                               .arg(name == resourceName ? QStringLiteral("Windows10 Dark") : name, resourceName));
        return false;
    }
    QApplication::setStyle(new TPageControlStyle(base));
    QApplication::setPalette(palette);
    const QString sheet = theme.value(QStringLiteral("styleSheet")).toString();
    // With gridSheet given, nothing is applied application-wide, and an empty sheet is handed back
    // as empty; on failure *gridSheet is left untouched.
    if (gridSheet)
        *gridSheet = sheet;
    else
        qApp->setStyleSheet(sheet);
    return true;
}
