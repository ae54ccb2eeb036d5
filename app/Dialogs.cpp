#include "app/Dialogs.h"
#include "common/TavoError.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace dialogs {
namespace {

// A box's lines are at most this many full-width characters wide, less on a
// narrow screen: long enough for a sentence of the program's, short enough
// to read.
constexpr int kLineEms = 32;
// Room beyond the measured text, so the label does not break it again.
constexpr int kSlack = 4;

Box &messageBox()
{
    static Box box = [](const QString &text) { makeBox(text, false)->exec(); };
    return box;
}

Box &errorBox()
{
    static Box box = [](const QString &text) { makeBox(text, true)->exec(); };
    return box;
}

Question &questionBox()
{
    static Question box = [](const QString &text) {
        const std::unique_ptr<QMessageBox> box = makeQuestion(text);
        box->exec();
        return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
    };
    return box;
}

// Japanese line breaking (kinsoku): what may not begin or end a line.
bool mayNotBeginLine(QChar c)
{
    static const QString marks = QStringLiteral(" 、。､｡，．,.:;：；!?！？・･)）]」』】〕｣>＞%％℃ー～ｰﾞﾟ"
                                                "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶｧｨｩｪｫｯｬｭｮ");
    return marks.contains(c);
}

bool mayNotEndLine(QChar c)
{
    static const QString marks = QStringLiteral("(（[「『【〔｢<＜");
    return marks.contains(c);
}

bool endsClause(QChar c)
{
    static const QString marks = QStringLiteral("、。､｡，．!?！？");
    return marks.contains(c);
}

bool isAsciiGraphic(QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; }
bool isHiragana(QChar c) { return c.unicode() >= 0x3041 && c.unicode() <= 0x309f; }
bool isKanji(QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }

// Whether a phrase ends before index i, where a run of hiragana ends. A
// single kana after a kanji ends one only as a particle: 年に|近い, but
// not 読み|込む.
bool endsPhrase(const QString &text, qsizetype i)
{
    if (!isHiragana(text[i - 1]) || isHiragana(text[i]))
        return false;
    static const QString particles = QStringLiteral("がをにではへもとのや");
    const bool single = i < 2 || !isHiragana(text[i - 2]);
    return !(single && i >= 2 && isKanji(text[i - 2]) && isKanji(text[i]) && !particles.contains(text[i - 1]));
}

// How good a place it is to break text before index i: 0 where it must not,
// 1 where it can, 2 between phrases, 3 at the end of a clause.
int breakRank(const QString &text, qsizetype i)
{
    const QChar before = text[i - 1], after = text[i];
    const bool folder = before == QLatin1Char('/') || before == QLatin1Char('\\');
    // A number, a name or a path is one word, but for the folders of a path.
    if (isAsciiGraphic(before) && isAsciiGraphic(after) && !folder)
        return 0;
    if (mayNotBeginLine(after) || mayNotEndLine(before))
        return 0;
    // After a clause's mark, or after the colon that leads to a reason.
    if (endsClause(before) || (before == QLatin1Char(' ') && i >= 2 && text[i - 2] == QLatin1Char(':')))
        return 3;
    // A particle stays with what it follows: 「data.csv」を, not 」|を.
    if (isHiragana(after))
        return 1;
    if (folder || before == QLatin1Char(' ') || endsPhrase(text, i) || QStringLiteral("(（「『｢").contains(after)
        || QStringLiteral(")）」』｣").contains(before))
        return 2;
    return 1;
}

// Where the line that begins at start ends, for a text wider than width.
qsizetype lineEnd(const QString &text, qsizetype start, int width, const Advance &advance)
{
    qsizetype fits = start + 1; // one character at least
    while (fits < text.size() && advance(text.mid(start, fits + 1 - start)) <= width)
        ++fits;
    if (fits == text.size())
        return fits;
    qsizetype clause = -1, phrase = -1, any = -1;
    for (qsizetype i = start + 1; i <= fits; ++i) {
        const int rank = breakRank(text, i);
        if (rank >= 3)
            clause = i;
        if (rank >= 2)
            phrase = i;
        if (rank >= 1)
            any = i;
    }
    if (clause > 0 && 2 * advance(text.mid(start, clause - start)) >= width)
        return clause;
    if (phrase > 0)
        return phrase;
    return any > 0 ? any : fits;
}

// The widest a message box may be before Qt breaks its text anywhere: a
// screen's available width up to 1024 px, else that width less 480, at
// most 1000 (QMessageBox's own rule).
int boxWidthLimit(const QScreen *screen)
{
    const int available = screen ? screen->availableGeometry().width() : 1024;
    return available <= 1024 ? available : std::min(available - 480, 1000);
}

// A box's text in the lines of wrapLines, and the box as wide as the
// longest: Qt would narrow it to 500 px and break lines anywhere.
void breakIntoLines(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    Q_ASSERT(label);
    if (!label)
        return;
    // What the box adds around its text: margins, and the icon.
    constexpr int kProbe = 400;
    label->setMinimumWidth(kProbe);
    box.layout()->activate();
    const int around = box.layout()->totalMinimumSize().width() - kProbe;
    const QFontMetrics fm(label->font());
    const int preferred = kLineEms * fm.horizontalAdvance(QChar(0x3000));
    const int width = std::max(fm.horizontalAdvance(QChar(0x3000)), std::min(preferred, boxWidthLimit(box.screen()) - around));
    const QStringList lines = wrapLines(box.text(), width, [&fm](const QString &t) { return fm.horizontalAdvance(t); });
    int longest = 0;
    for (const QString &line : lines)
        longest = std::max(longest, fm.horizontalAdvance(line));
    box.setText(lines.join(QLatin1Char('\n')));
    label->setMinimumWidth(std::min(longest + kSlack, width + kSlack));
}

} // namespace

QStringList wrapLines(const QString &text, int width, const Advance &advance)
{
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        qsizetype start = 0;
        do {
            const qsizetype end = advance(paragraph.mid(start)) <= width ? paragraph.size()
                                                                          : lineEnd(paragraph, start, width, advance);
            lines << paragraph.mid(start, end - start);
            start = end;
        } while (start < paragraph.size());
    }
    return lines;
}

std::unique_ptr<QMessageBox> makeQuestion(const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, programTitle(), text, QMessageBox::NoButton);
    // The program's own words, whatever translations Qt has at hand.
    box->addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    breakIntoLines(*box);
    return box;
}

std::unique_ptr<QMessageBox> makeBox(const QString &text, bool error)
{
    // Not moved: Qt centres a box that was never moved on the screen as it
    // shows it, once the box has wrapped its text and taken its final size.
    // A box moved to the centre before that grows off-centre.
    auto box = std::make_unique<QMessageBox>(error ? QMessageBox::Critical : QMessageBox::NoIcon, programTitle(), text,
                                             QMessageBox::Ok);
    breakIntoLines(*box);
    return box;
}

QString programTitle(const QString &argv0)
{
    // Only ".exe" goes: on other systems a dot in a program's name is part of
    // the name ("tavo-1.2" stays whole).
    QString name = QFileInfo(argv0).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("tavo") : name;
}

QString programTitle()
{
    const QStringList args = QCoreApplication::arguments();
    return programTitle(args.isEmpty() ? QString() : args.first());
}

void showMessage(const QString &text) { messageBox()(text); }
void showError(const QString &text) { errorBox()(text); }
bool ask(const QString &text) { return questionBox()(text); }

Box setMessageBox(Box box) { return std::exchange(messageBox(), std::move(box)); }
Box setErrorBox(Box box) { return std::exchange(errorBox(), std::move(box)); }
Question setQuestionBox(Question box) { return std::exchange(questionBox(), std::move(box)); }

void guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        showError(failureMessage(e));
    }
}

} // namespace dialogs
