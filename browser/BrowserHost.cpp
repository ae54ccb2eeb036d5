#include "browser/BrowserHost.h"

#include "browser/BrowserView.h"
#include "browser/BrowserViewFactory.h"
#include "browser/SaveDialog.h"
#include "common/Numbers.h"
#include "common/SafeWrite.h"
#include "common/platform/Platform.h"
#include "common/TavoError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

const QString kCsvFilter = QStringLiteral("CSV ﾌｧｲﾙ (*.csv);;すべてのﾌｧｲﾙ (*)");

BrowserHost::ReplaceQuestion &replaceQuestionSeam()
{
    static BrowserHost::ReplaceQuestion question;
    return question;
}

// An address typed without its scheme, such as "localhost:8765/obsdl.html"
// or "127.0.0.1/index.php": a host (a name with a dot, "localhost", an
// address in brackets, or any name followed by a port), then an optional
// port and path. QUrl reads the first as the scheme "localhost:" and the
// second as a relative path.
bool lacksWebScheme(const QString &address)
{
    static const QRegularExpression form(
        QStringLiteral("^([^\\s/:?#@\\[\\]]+|\\[[0-9A-Fa-f:.]+\\])(:[0-9]{1,5})?([/?#].*)?$"));
    const QRegularExpressionMatch match = form.match(address);
    if (!match.hasMatch())
        return false;
    const QString host = match.captured(1);
    return host.contains(QLatin1Char('.')) || host.startsWith(QLatin1Char('['))
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || match.hasCaptured(2);
}

// Why the engine would not open the address, or an empty text. These are the
// cases it drops without a word (no scheme, a web address without a host, a
// scheme it hands to no page: ftp:, mailto:, javascript:, its own chrome:,
// qrc: and the like), so they are refused here, before the engine is loaded
// for nothing.
QString formProblem(const QString &address, const QUrl &url)
{
    if (address.isEmpty())
        return QStringLiteral("開くｱﾄﾞﾚｽが空です｡ｱﾄﾞﾚｽ欄にﾍﾟｰｼﾞのｱﾄﾞﾚｽを入力してください｡");
    if (lacksWebScheme(address))
        return QStringLiteral("ｱﾄﾞﾚｽ「%1」には「http://」のようなｽｷｰﾑがないため開けません｡"
                              "「http://%1」のように､前に「http://」(暗号化されたﾍﾟｰｼﾞなら「https://」)を付けてください｡")
            .arg(address);
    if (!url.isValid())
        return QStringLiteral("ｱﾄﾞﾚｽ「%1」は正しいURLではないため開けません｡").arg(address);
    if (url.isRelative())
        return QStringLiteral("ｱﾄﾞﾚｽ「%1」には「https://」のようなｽｷｰﾑがないため開けません｡")
            .arg(address);
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return QStringLiteral("ｱﾄﾞﾚｽ「%1」にはﾎｽﾄ名がないため開けません｡").arg(address);
        return {};
    }
    if (scheme == QLatin1String("file") || scheme == QLatin1String("data"))
        return {};
    if (scheme == QLatin1String("about")) {
        // Every other about: page ends as the engine's "about:blank#blocked".
        if (url.path() == QLatin1String("blank"))
            return {};
        return QStringLiteral("ｱﾄﾞﾚｽ「%1」は開けません｡about: で開けるのは about:blank だけです｡").arg(address);
    }
    if (scheme == QLatin1String("view-source")) {
        // The source of any address that opens here (the engine takes
        // view-source: more than once, too).
        const QLatin1String prefix("view-source:");
        QStringView inner(address);
        while (inner.startsWith(prefix, Qt::CaseInsensitive))
            inner = inner.mid(prefix.size());
        if (formProblem(inner.toString(), QUrl(inner.toString(), QUrl::TolerantMode)).isEmpty())
            return {};
        return QStringLiteral("ｱﾄﾞﾚｽ「%1」は開けません｡view-source: の後には､開けるﾍﾟｰｼﾞのｱﾄﾞﾚｽが必要です｡")
            .arg(address);
    }
    return QStringLiteral("ｱﾄﾞﾚｽ「%1」は開けません｡このﾌﾞﾗｳｻﾞは「%2:」で始まるｱﾄﾞﾚｽを扱えません｡"
                          "開けるのは http:､https:､file:､data:､view-source: と about:blank のｱﾄﾞﾚｽです｡")
        .arg(address, scheme);
}

QString addressProblem(const QString &address, const QUrl &url)
{
    const QString problem = formProblem(address, url);
    // Blanks pasted in front of an address hide its scheme: say so.
    const QString trimmed = address.trimmed();
    if (!problem.isEmpty() && trimmed != address && formProblem(trimmed, QUrl(trimmed, QUrl::TolerantMode)).isEmpty())
        return QStringLiteral("ｱﾄﾞﾚｽ「%1」の前に空白があるため開けません｡空白を消してください｡").arg(address);
    return problem;
}

// The strip's status: however long a file name makes it, it takes the
// width the strip has and shows the middle of what does not fit as "…",
// keeping the name's start and the progress at its end. Its minimum size
// must not follow its text: the window would grow with each download.
class StatusLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&p, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

// Whether what the server sent is a web page: by the type it gave, or by
// its first character, as pages start with a tag.
bool looksLikeHtml(const QString &file, const QString &mimeType)
{
    if (mimeType.contains(QLatin1String("html"), Qt::CaseInsensitive))
        return true;
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(512).trimmed().startsWith('<');
}

// The box's text when the check refuses a download for target. The check
// speaks of the temporary file, a name the user never chose: it becomes
// "the download".
QString refusedText(const QString &file, const QString &target, const QString &mimeType, QString why)
{
    why.replace(QStringLiteral("ﾌｧｲﾙ「%1」").arg(file), QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容"));
    why.replace(file, QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容"));
    const qint64 size = QFileInfo(file).size();
    const QString served = looksLikeHtml(file, mimeType)
        ? QStringLiteral("ｻｰﾊﾞが返したのは %1 ﾊﾞｲﾄの HTML ﾍﾟｰｼﾞで､気象庁の CSV ではありません｡").arg(groupedNumber(size))
        : QStringLiteral("ｻｰﾊﾞが返したのは %1 ﾊﾞｲﾄのﾌｧｲﾙです｡").arg(groupedNumber(size));
    const QString kept = QFileInfo(target).isFile()
        ? QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容は「ﾃﾞｰﾀ読込」で読み込めないため､「%1」を置き換えていません｡元のﾌｧｲﾙはそのままです｡")
        : QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞした内容は「ﾃﾞｰﾀ読込」で読み込めないため､「%1」として保存していません｡");
    return kept.arg(QDir::toNativeSeparators(target)) + QLatin1Char('\n') + served + QLatin1Char('\n') + why
        + QStringLiteral("\nﾀﾞｳﾝﾛｰﾄﾞした内容は残していません｡");
}

// What the strip says of the downloads under way.
QString progressText(const QList<DownloadStatus> &running, int *percent)
{
    qint64 received = 0, total = 0;
    bool sized = true;
    for (const DownloadStatus &d : running) {
        received += d.received;
        total += std::max<qint64>(d.total, 0);
        sized = sized && d.total > 0;
    }
    *percent = sized ? static_cast<int>(std::min<qint64>(received * 100 / total, 100)) : -1;
    const QString what = running.size() == 1
        ? QStringLiteral("「%1」").arg(QFileInfo(running.first().target).fileName())
        : QStringLiteral("%1件").arg(running.size());
    if (*percent < 0)
        return QStringLiteral("%1をﾀﾞｳﾝﾛｰﾄﾞ中: %2 ﾊﾞｲﾄ").arg(what, groupedNumber(received));
    return QStringLiteral("%1をﾀﾞｳﾝﾛｰﾄﾞ中: %2 / %3 ﾊﾞｲﾄ(%4%)")
        .arg(what, groupedNumber(received), groupedNumber(total), QString::number(*percent));
}

} // namespace

BrowserHost::BrowserHost(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // What the browser says of itself for the whole run, above the strip.
    FNotice = new QLabel(this);
    FNotice->setObjectName(QStringLiteral("browserNotice"));
    FNotice->setWordWrap(true);
    FNotice->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(FNotice);
    FNotice->hide();

    FStrip = new QWidget(this);
    auto *strip = new QHBoxLayout(FStrip);
    strip->setContentsMargins(4, 2, 4, 2);
    FStatus = new StatusLabel(FStrip);
    FStatus->setObjectName(QStringLiteral("downloadStatus"));
    FProgress = new QProgressBar(FStrip);
    FProgress->setObjectName(QStringLiteral("downloadProgress"));
    FProgress->setTextVisible(false);
    FProgress->setMaximumWidth(200);
    // Alt+S from anywhere in the window: the page keeps the Tab key.
    FCancel = new QPushButton(QStringLiteral("中止(&S)"), FStrip);
    FCancel->setObjectName(QStringLiteral("downloadCancel"));
    FCancel->setAccessibleName(QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞを中止"));
    strip->addWidget(FStatus, 1);
    strip->addWidget(FProgress);
    strip->addWidget(FCancel);
    layout->addWidget(FStrip);
    FStrip->hide();
    connect(FCancel, &QPushButton::clicked, this, &BrowserHost::cancelDownloads);
    // A view that loads nothing heavy is there from the start: it says
    // what the tab is for before the first ﾃﾞｰﾀ取得.
    if (!browserViewLoadsEngine)
        placeView();
}

void BrowserHost::navigate(const QString &address)
{
    // Tolerant, as a browser's own address bar: a space in a path is sent encoded.
    const QUrl url(address, QUrl::TolerantMode);
    if (const QString problem = addressProblem(address, url); !problem.isEmpty())
        throw TavoError(problem);
    if (!FView)
        placeView();
    if (const QString error = FView->navigate(url); !error.isEmpty())
        throw TavoError(error);
}

void BrowserHost::placeView()
{
    FView = makeBrowserView(this, makeHooks());
    // Above the notice and the downloads' strip.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, FView, 1);
    // A tab stop from now on, standing for the page (the engine makes the
    // page's widget later). A view of plain text takes the focus itself.
    setFocusProxy(FView);
    if (browserViewLoadsEngine)
        setFocusPolicy(Qt::StrongFocus);
}

BrowserHooks BrowserHost::makeHooks()
{
    return {
        [this](const QString &proposedPath) { return askDownloadTarget(proposedPath); },
        [this](const QString &file, const QString &target, const QString &mimeType) {
            return refusal(file, target, mimeType);
        },
        [this](const QList<DownloadStatus> &running) { showDownloads(running); },
        [this](const QString &path, bool ok, const QString &error) { emit downloadFinished(path, ok, error); },
        [this] { emit focusWidgetReplaced(); },
        [this](const QString &text) {
            FNotice->setText(text);
            FNotice->show();
        },
    };
}

// The check's verdict on a download as the box's text, empty when it passes.
// The check raises; nothing of that may cross into the module.
QString BrowserHost::refusal(const QString &file, const QString &target, const QString &mimeType) const
{
    if (!FCheck)
        return {};
    try {
        FCheck(file, target);
        return {};
    } catch (const std::exception &e) {
        return refusedText(file, target, mimeType, failureMessage(e));
    }
}

void BrowserHost::showDownloads(const QList<DownloadStatus> &running)
{
    FDownloading = !running.isEmpty();
    if (!FDownloading) {
        FStrip->hide();
        return;
    }
    int percent = -1;
    FStatus->setText(progressText(running, &percent));
    FStatus->setToolTip(FStatus->text());
    if (percent < 0) {
        FProgress->setRange(0, 0); // moving, size unknown
    } else {
        FProgress->setRange(0, 100);
        FProgress->setValue(percent);
    }
    FStrip->show();
}

void BrowserHost::cancelDownloads()
{
    if (FView)
        FView->cancelDownloads();
}

QString BrowserHost::askDownloadTarget(const QString &proposedPath)
{
    const QString path = askSavePath(this, proposedPath, kCsvFilter, QStringLiteral("csv"));
    if (path.isEmpty())
        return {};
    if (const QString problem = writeTargetProblem(path, {}); !problem.isEmpty()) {
        emit downloadFinished(path, false,
                              QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙを「%1」に保存できません: %2｡")
                                  .arg(QDir::toNativeSeparators(path), problem));
        return {};
    }
    if (!QFileInfo::exists(path))
        return path;
    const ReplaceQuestion &question = replaceQuestionSeam();
    const bool replace = question
        ? question(path)
        : QMessageBox::question(this, QString(), replaceQuestion(path), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No)
            == QMessageBox::Yes;
    return replace ? path : QString();
}

void BrowserHost::setReplaceQuestion(ReplaceQuestion question)
{
    replaceQuestionSeam() = std::move(question);
}

QFileDialog *BrowserHost::createSaveDialog(QWidget *parent, const QString &proposedPath)
{
    return ::createSaveDialog(parent, proposedPath, kCsvFilter, QStringLiteral("csv"));
}

void BrowserHost::setModuleDirectory(const QString &directory)
{
    setBrowserModuleDirectory(directory);
}
