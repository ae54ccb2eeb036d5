#pragma once

#include <QFrame>
#include <QString>

// A raised panel with a centred caption.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return FCaption; }
    void setCaption(const QString &caption);
    // Whether the caption is drawn. A caption that only serves as a flag can
    // be kept off the screen while it waits to be cleared.
    void setCaptionShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FCaption;
    bool FCaptionShown = true;
};
