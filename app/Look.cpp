#include "app/Look.h"
#include "common/platform/Platform.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QTranslator>

#include <algorithm>
#include <iterator>

QFont windowFont()
{
    // MS Gothic under its Japanese name and under the English one, which
    // Windows reports outside Japan; then Linux's monospaced Japanese Gothic.
    // Only families that are there: asking for a missing one sends every
    // font look-up through fontconfig's whole fallback list first. Looked up
    // in the list of installed families, not through hasFamily(), which asks
    // fontconfig about each name at start-up (docs/performance.md).
    static const QStringList families = [] {
        const QStringList installed = QFontDatabase::families();
        QStringList found;
        for (const QString &family : {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")}) {
            if (installed.contains(family, Qt::CaseInsensitive))
                found << family;
        }
        return found << QStringLiteral("IPAGothic");
    }();
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(23);
    return f;
}

void preferJapanese() { platform::preferLanguage("ja"); }

void installJapaneseTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase_ja"), QStringLiteral("qtwebengine_ja")}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

namespace {

// Windows' sizes (16, 20, 24, 32, 40, 48, 64, 96, 256) and the common ones
// of the desktop icon themes (22, 72, 128).
constexpr int kIconSizes[] = {16, 20, 22, 24, 32, 40, 48, 64, 72, 96, 128, 256};

// The program's icon, each size read from its PNG when asked for and not
// kept: the window system copies what it is given, and twelve decoded sizes
// held for the whole run would be memory kept for nothing
// (docs/performance.md). Which size answers a request, and how it is scaled
// or greyed, is left to Qt's own engine holding that one size.
class TProgramIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return QIcon(read(bestSize(size))).pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : qreal(1);
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * dpr).toSize(), mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Normal || state != QIcon::Off)
            return QIcon(read(bestSize(size))).actualSize(size, mode, state);
        const int side = bestSize(size);
        return QSize(side, side).boundedTo(QSize(side, side).scaled(size, Qt::KeepAspectRatio));
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (int side : kIconSizes)
                sizes.append(QSize(side, side));
        }
        return sizes;
    }

    QString key() const override { return QStringLiteral("TProgramIconEngine"); }
    QIconEngine *clone() const override { return new TProgramIconEngine; }

private:
    // As Qt's engine chooses: the smallest size at least as large as asked,
    // else the largest.
    static int bestSize(const QSize &size)
    {
        const qint64 asked = qint64(size.width()) * size.height();
        for (int side : kIconSizes) {
            if (qint64(side) * side >= asked)
                return side;
        }
        return kIconSizes[std::size(kIconSizes) - 1];
    }

    static QPixmap read(int side)
    {
        // Read as PNG by name: a reader left to guess (QIcon::addFile) first
        // loads every image format plugin to ask it.
        QImageReader reader(QStringLiteral(":/icons/tavo-%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        return QPixmap::fromImage(reader.read());
    }
};

} // namespace

QIcon programIcon() { return QIcon(new TProgramIconEngine); }
