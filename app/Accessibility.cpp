#include "app/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>

namespace {

// The dynamic properties that tie a value label and its caption together.
constexpr char kCaption[] = "tavoCaption";
constexpr char kValue[] = "tavoValue";

QLabel *partner(const QObject *label, const char *property)
{
    return qobject_cast<QLabel *>(label->property(property).value<QPointer<QObject>>().data());
}

// The chart view as one picture with a name and a description: its view port
// and scroll bars are no parts a reader can use.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(QWidget *chart)
        : QAccessibleWidget(chart, QAccessible::Chart)
    {
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

// A label tied to another one: a value labelled by its caption, or a caption
// that labels its value.
class TiedLabelAccessible : public QAccessibleWidget {
public:
    TiedLabelAccessible(QLabel *label, QLabel *other, QAccessible::Relation otherIs)
        : QAccessibleWidget(label, QAccessible::StaticText)
        , FOther(other)
        , FOtherIs(otherIs)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *label = static_cast<const QLabel *>(object());
        if (t != QAccessible::Name || !label->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        // A value is spoken after its caption: "件数 5", not a bare "5".
        if (FOtherIs == QAccessible::Label && FOther)
            return FOther->text() + QLatin1Char(' ') + label->text();
        return label->text();
    }

    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if (FOther && (match & FOtherIs)) {
            if (QAccessibleInterface *other = QAccessible::queryAccessibleInterface(FOther.data()))
                found.append({other, FOtherIs});
        }
        return found;
    }

private:
    QPointer<QLabel> FOther;
    // What the other label is to this one: its Label (this is a value) or
    // Labelled by it (this is a caption).
    QAccessible::Relation FOtherIs;
};

// Qt makes a label's interface as soon as the label gets a text and keeps
// it; dropped, the next one comes from the factory.
void forgetInterface(QObject *object)
{
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    // Qt would announce the window and the drawing as a plain client area
    // ("filler") and the chart as a scroll area.
    if (className == QLatin1String("TtavoF"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1String("TImageBox"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    if (className == QLatin1String("QChartView"))
        return new ChartAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("QLabel")) {
        auto *label = static_cast<QLabel *>(object);
        if (QLabel *caption = partner(label, kCaption))
            return new TiedLabelAccessible(label, caption, QAccessible::Label);
        if (QLabel *value = partner(label, kValue))
            return new TiedLabelAccessible(label, value, QAccessible::Labelled);
    }
    return nullptr;
}

} // namespace

void installAccessibleControls()
{
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(accessibleControl), true);
}

void tieToCaption(QLabel *value, QLabel *caption)
{
    Q_ASSERT(value && caption && value != caption);
    value->setProperty(kCaption, QVariant::fromValue(QPointer<QObject>(caption)));
    caption->setProperty(kValue, QVariant::fromValue(QPointer<QObject>(value)));
    forgetInterface(value);
    forgetInterface(caption);
}
