#include "browser/SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QTreeView>

namespace {

// Qt's file list writes the modification time in the system's language
// ("13 Dec 2026" under C) while every other text of the dialog is
// Japanese; the list shows it as a Japanese system would.
class JapaneseFileDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        constexpr int kDateColumn = 3; // name, size, type, date
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kDateColumn) {
            return QLocale(QLocale::Japanese, QLocale::Japan)
                .toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

SaveDialog &saveDialogSeam()
{
    static SaveDialog dialog;
    return dialog;
}

} // namespace

QFileDialog *createSaveDialog(QWidget *parent, const QString &proposedPath, const QString &filter,
                              const QString &suffix)
{
    auto *dialog = new QFileDialog(parent, QStringLiteral("名前を付けて保存"), proposedPath, filter);
    // Qt's own dialog on every system: the same suffix rule and overwrite
    // question (asked for the name with its suffix), the program's dark
    // style and Japanese texts.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The caller checks the target first and then asks once
    // (replaceQuestion): a target it refuses gets no question before.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // "data" becomes data.csv: a file named "data" beside an older data.csv
    // would leave ﾃﾞｰﾀ読込 reading the old one.
    dialog->setDefaultSuffix(suffix);
    // The window's 23 px font leaves the name, size, type and date columns
    // no room; the platform's dialog font and a roomier size let them read.
    // Given as a style sheet: under the program's own style sheet a font set
    // on the dialog would not reach the widgets inside it.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    dialog->setStyleSheet(QStringLiteral("* { font-family: \"%1\"; font-size: %2; }")
                              .arg(font.family(), font.pointSizeF() > 0
                                                      ? QStringLiteral("%1pt").arg(font.pointSizeF())
                                                      : QStringLiteral("%1px").arg(font.pixelSize())));
    dialog->setProxyModel(new JapaneseFileDates(dialog));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(760, 480);
    // Size, type and date as wide as what they say, the name takes the rest
    // (Qt's own dialog names its file list "treeView").
    if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    return dialog;
}

QString askSavePath(QWidget *parent, const QString &proposedPath, const QString &filter, const QString &suffix)
{
    if (const SaveDialog &dialog = saveDialogSeam())
        return dialog(parent, proposedPath);
    // Guarded: the dialog goes with its parent should that close meanwhile.
    const QPointer<QFileDialog> guard = createSaveDialog(parent, proposedPath, filter, suffix);
    const bool accepted = guard->exec() == QDialog::Accepted;
    if (!guard)
        return {};
    const QStringList chosen = accepted ? guard->selectedFiles() : QStringList();
    delete guard;
    return chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).absoluteFilePath();
}

void setSaveDialog(SaveDialog dialog) { saveDialogSeam() = std::move(dialog); }
