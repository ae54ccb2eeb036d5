#include "app/Style.h"
#include "app/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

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

bool applyStyle(const QString &resourceName)
{
    QFile file(QLatin1Char(':') + resourceName);
    const QJsonObject theme =
        file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    const QString name = theme.value(QStringLiteral("name")).toString(resourceName);
    QStyle *base = theme.isEmpty() ? nullptr : QStyleFactory::create(theme.value(QStringLiteral("base")).toString());
    QPalette palette;
    if (!base || !setRoles(palette, QPalette::All, theme.value(QStringLiteral("palette")).toObject())
        || !setRoles(palette, QPalette::Disabled, theme.value(QStringLiteral("disabled")).toObject())) {
        delete base;
        dialogs::showError(QStringLiteral("スタイル「%1」（リソース %2）を読み込めません。標準の外観で続けます。")
                               .arg(name == resourceName ? QStringLiteral("Windows10 Dark") : name, resourceName));
        return false;
    }
    QApplication::setStyle(base);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(theme.value(QStringLiteral("styleSheet")).toString());
    return true;
}
