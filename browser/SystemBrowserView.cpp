// Where the program is built without the web engine (MinGW builds for
// Windows, which Qt WebEngine does not support): ﾃﾞｰﾀ取得 opens the page in
// the user's own browser, and the tab says where the download has to go.

#include "browser/BrowserViewFactory.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

const bool browserViewLoadsEngine = false;

namespace {

// The file ﾃﾞｰﾀ読込 reads, in the current folder.
const QString importFileName = QStringLiteral("data.csv");

class SystemBrowserView final : public BrowserView {
public:
    explicit SystemBrowserView(QWidget *parent)
        : BrowserView(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *text = new QLabel(
            QStringLiteral("「ﾃﾞｰﾀ取得」で､気象庁のﾀﾞｳﾝﾛｰﾄﾞﾍﾟｰｼﾞをお使いのﾌﾞﾗｳｻﾞで開きます｡\n"
                           "ﾀﾞｳﾝﾛｰﾄﾞした CSV は「%1」としてﾌｫﾙﾀﾞ「%2」に保存するか､このｳｨﾝﾄﾞｳにﾄﾞﾛｯﾌﾟしてください｡")
                .arg(importFileName, QDir::toNativeSeparators(QDir::currentPath())),
            this);
        text->setObjectName(QStringLiteral("systemBrowserNote"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The folder can be selected and copied; the keyboard reaches it too.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        layout->addWidget(text);
        setFocusProxy(text);
    }

    QString navigate(const QUrl &url) noexcept override
    {
        // Another scheme would hand the address to whatever program the
        // system has for it (a file: address runs the file).
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            return QStringLiteral("ｱﾄﾞﾚｽ「%1」はお使いのﾌﾞﾗｳｻﾞで開けません｡開けるのは http: と https: のｱﾄﾞﾚｽです｡")
                .arg(url.toDisplayString());
        if (!QDesktopServices::openUrl(url))
            return QStringLiteral("お使いのﾌﾞﾗｳｻﾞでﾍﾟｰｼﾞを開けませんでした｡ﾌﾞﾗｳｻﾞを起動して､次のｱﾄﾞﾚｽを開いてください:\n%1")
                .arg(url.toDisplayString());
        return {};
    }

    // Downloads are the user's browser's own.
    void cancelDownloads() noexcept override {}
};

} // namespace

BrowserView *makeBrowserView(QWidget *parent, const BrowserHooks &)
{
    return new SystemBrowserView(parent);
}

void setBrowserModuleDirectory(const QString &) {}
