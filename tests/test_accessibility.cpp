#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/Dialogs.h"
#include "app/Look.h"
#include "app/Style.h"
#include "app/tavoU.h"
#include "data/Dm.h"

#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QMetaEnum>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>

// The window as a screen reader walks it, read through Qt's accessibility
// interfaces (what the AT-SPI bridge and UI Automation hand on) off-screen.

namespace {

// One object of the accessible tree.
struct Node {
    QAccessibleInterface *iface;
    QAccessible::Role role;
    QString name;
    bool focusable;
    bool visible;
};

// The tree below root, depth first, in the order a reader's review moves.
void walk(QAccessibleInterface *root, QList<Node> &out)
{
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface *c = root->child(i);
        if (!c)
            continue;
        const QAccessible::State s = c->state();
        out.append({c, c->role(), c->text(QAccessible::Name), bool(s.focusable), !s.invisible});
        walk(c, out);
    }
}

QList<Node> tree(QWidget *window)
{
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

QString roleName(QAccessible::Role role) { return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role)); }

// Plain containers: a reader passes through them without a word unless
// they are named or take the focus.
bool isContainer(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::LayeredPane:
    case QAccessible::Border:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

// "Role name" of every visible object that a user reaches: what takes the
// focus and what a reader says something for.
QStringList reachable(QWidget *window)
{
    QStringList out;
    for (const Node &n : tree(window)) {
        if (n.visible && (n.focusable || !n.name.isEmpty() || !isContainer(n.role)))
            out << roleName(n.role) + QLatin1Char(' ') + n.name;
    }
    return out;
}

} // namespace

class TestAccessibility : public QObject, WindowFixture {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<CurrentDir> workingDir;
    QStringList errors;
    QLocale oldLocale;
    dialogs::Box oldMessageBox;
    dialogs::Box oldErrorBox;

    // Imports the five days of July 2024 in the sample file: 29.4 to 35.5
    // degrees.
    void importSample()
    {
        QFile::remove(dir.filePath(QStringLiteral("data.csv")));
        QVERIFY(QFile::copy(QStringLiteral(TAVO_SAMPLE_DIR "/jma-daily-max-separate.csv"), dir.filePath("data.csv")));
        form->a07rdB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    QLabel *label(const QString &name) const
    {
        const std::map<QString, QLabel *> labels{
            {"c01mxL1", form->c01mxL1}, {"c01mxL2", form->c01mxL2}, {"c02mnL1", form->c02mnL1},
            {"c02mnL2", form->c02mnL2}, {"c03knL1", form->c03knL1}, {"c03knL2", form->c03knL2},
        };
        return labels.at(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        workingDir.emplace(dir.path());
        QVERIFY(workingDir->changed());
        oldMessageBox = dialogs::setMessageBox([](const QString &) {});
        oldErrorBox = dialogs::setErrorBox([this](const QString &t) { errors << t; });
        // Dates read as a Japanese user sees them.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        QVERIFY(styleAsTheProgram());
    }
    void cleanupTestCase()
    {
        QLocale::setDefault(oldLocale);
        dialogs::setMessageBox(oldMessageBox);
        dialogs::setErrorBox(oldErrorBox);
        workingDir.reset();
    }

    void init()
    {
        errors.clear();
        openWindow(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->FormActivate();
    }
    void cleanup() { closeWindow(); }

    // Every control a user can reach on each tab, as a reader names it, at
    // start-up. The bar with its close button and the tabs are on every tab.
    void reachableControls_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("controls");

        const QStringList bar{"Button 閉じる(C)", "Client ﾍﾟｰｼﾞ"};
        const auto tabs = [](const QString &current) {
            return QStringList{"PageTabList " + current, "PageTab 気温予測", "PageTab ﾌﾞﾗｳｻﾞ", "PageTab 読込ﾃﾞｰﾀ"};
        };
        QTest::newRow("気温予測") << 0
                                  << bar + QStringList{"Graphic 学習したﾈｯﾄﾜｰｸの図",
                                                       "StaticText 翌日から1年間の最高気温を予測します",
                                                       "Button ﾃﾞｰﾀ取得", "Button 学習", "Button 気温予測",
                                                       "Chart 最高気温予想のｸﾞﾗﾌ", "Button ﾃﾞｰﾀ読込"}
                + tabs("気温予測");
        // Built without the web engine, the tab says what to do instead of
        // showing the page.
        const QStringList note = TAVO_WEB_ENGINE
            ? QStringList()
            : QStringList{QStringLiteral("StaticText 「ﾃﾞｰﾀ取得」で､気象庁のﾀﾞｳﾝﾛｰﾄﾞﾍﾟｰｼﾞをお使いのﾌﾞﾗｳｻﾞで開きます｡\n"
                                         "ﾀﾞｳﾝﾛｰﾄﾞした CSV は「data.csv」としてﾌｫﾙﾀﾞ「%1」に保存するか､"
                                         "このｳｨﾝﾄﾞｳにﾄﾞﾛｯﾌﾟしてください｡")
                              .arg(QDir::toNativeSeparators(dir.path()))};
        QTest::newRow("ﾌﾞﾗｳｻﾞ") << 1 << bar + QStringList{"EditableText ｱﾄﾞﾚｽ", "Client ﾌﾞﾗｳｻﾞ"} + note + tabs("ﾌﾞﾗｳｻﾞ");
        QTest::newRow("読込ﾃﾞｰﾀ") << 2
                                  << bar + QStringList{"StaticText 最高気温", "StaticText 最高気温 c01mxL2",
                                                       "StaticText (最高気温の)最低気温",
                                                       "StaticText (最高気温の)最低気温 c02mnL2",
                                                       "StaticText 件数", "StaticText 件数 c03knL2",
                                                       "Table 読み込んだﾃﾞｰﾀ", "ColumnHeader CNT",
                                                       "ColumnHeader 年", "ColumnHeader 月", "ColumnHeader 日",
                                                       "ColumnHeader 最高気温", "ColumnHeader 摘要"}
                + tabs("読込ﾃﾞｰﾀ");
    }
    void reachableControls()
    {
        QFETCH(int, tab);
        form->pc->setCurrentIndex(tab);
        QTEST(reachable(form.get()), "controls");
    }

    // Whatever takes the focus says what it is, on all tabs, before and
    // after a whole run. Cells are the exception: an empty cell (摘要 of an
    // imported day) is read as its column's title and nothing else.
    void noFocusableControlIsUnnamed()
    {
        const auto unnamed = [this] {
            QStringList out;
            for (const Node &n : tree(form.get())) {
                if (n.focusable && n.name.trimmed().isEmpty() && n.role != QAccessible::Cell)
                    out << roleName(n.role) + QLatin1Char('/') + (n.iface->object() ? n.iface->object()->metaObject()->className() : "");
            }
            return out;
        };
        QVERIFY2(unnamed().isEmpty(), qPrintable(unnamed().join(", ")));
        importSample();
        form->a02lnb->click();
        form->a03ysB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY2(unnamed().isEmpty(), qPrintable(unnamed().join(", ")));
    }

    // The chart is one object with the chart role; after a forecast its
    // description gives the period and the range of the curve.
    void chartSaysWhatItShows()
    {
        QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(form->a05cht);
        QVERIFY(chart);
        QCOMPARE(chart->role(), QAccessible::Chart);
        QCOMPARE(chart->text(QAccessible::Name), QStringLiteral("最高気温予想のｸﾞﾗﾌ"));
        QCOMPARE(chart->childCount(), 0);
        QCOMPARE(chart->text(QAccessible::Description), QString()); // nothing forecast yet

        importSample();
        form->a02lnb->click();
        form->a03ysB->click();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        QCOMPARE(chart->role(), QAccessible::Chart);
        QCOMPARE(chart->text(QAccessible::Name), QStringLiteral("最高気温予想のｸﾞﾗﾌ"));
        // The range is that of the drawn curve, to a tenth of a degree.
        const QList<QPointF> points = form->Series1->points();
        QCOMPARE(points.size(), 366);
        const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                     [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
        const QString description = chart->text(QAccessible::Description);
        QVERIFY2(description.startsWith(QStringLiteral("2024/08/15～2025/08/15の最高気温予想､%1℃～%2℃｡")
                                            .arg(QString::number(low->y(), 'f', 1), QString::number(high->y(), 'f', 1))),
                 qPrintable(description));
        // And what lies behind the curve: the records' normal and their range.
        QVERIFY2(description.contains(QStringLiteral("背景に平年値(記録の平均)(破線)と平年の範囲(網掛け､記録の10～90%)")),
                 qPrintable(description));
    }

    // Each value is spoken with its caption, and the two report each other
    // as label (AT-SPI "labelled-by") and labelled ("label-for").
    void valueLabelsSpeakWithTheirCaptions_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("atStart");
        QTest::addColumn<QString>("afterImport");
        QTest::newRow("count") << "c03knL2" << "c03knL1" << "件数 c03knL2" << "件数 5";
        QTest::newRow("highest") << "c01mxL2" << "c01mxL1" << "最高気温 c01mxL2" << "最高気温 355";
        QTest::newRow("lowest") << "c02mnL2" << "c02mnL1" << "(最高気温の)最低気温 c02mnL2"
                                << "(最高気温の)最低気温 294";
    }
    void valueLabelsSpeakWithTheirCaptions()
    {
        QFETCH(QString, value);
        QFETCH(QString, caption);
        QAccessibleInterface *v = QAccessible::queryAccessibleInterface(label(value));
        QAccessibleInterface *c = QAccessible::queryAccessibleInterface(label(caption));
        QVERIFY(v && c);
        QCOMPARE(v->role(), QAccessible::StaticText);
        QTEST(v->text(QAccessible::Name), "atStart");

        const auto labels = v->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first, c);
        QCOMPARE(labels.first().second, QAccessible::Label);
        const auto labelled = c->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first, v);
        QCOMPARE(labelled.first().second, QAccessible::Labelled);
        // The caption keeps its own text as its name.
        QCOMPARE(c->text(QAccessible::Name), label(caption)->text());

        importSample();
        QTEST(v->text(QAccessible::Name), "afterImport");
    }

    // The grid is named, and each of its cells is headed by its column's
    // title, which a reader speaks on moving across columns.
    void gridCellsHaveTheirColumnTitles()
    {
        importSample();
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form->cdg);
        QVERIFY(grid);
        QCOMPARE(grid->role(), QAccessible::Table);
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("読み込んだﾃﾞｰﾀ"));
        QAccessibleTableInterface *table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 5);

        const QStringList titles{"CNT", "年", "月", "日", "最高気温", "摘要"};
        const QStringList firstDay{"1", "2024", "7", "1", "294", ""};
        QCOMPARE(table->columnCount(), titles.size());
        for (int col = 0; col < titles.size(); ++col) {
            QAccessibleInterface *cell = table->cellAt(0, col);
            QVERIFY(cell && cell->tableCellInterface());
            QCOMPARE(cell->text(QAccessible::Name), firstDay[col]);
            const QList<QAccessibleInterface *> heads = cell->tableCellInterface()->columnHeaderCells();
            // Qt makes a new header cell on every call and leaves it to the
            // caller: handed to the cache and deleted however the test ends.
            const auto release = qScopeGuard([&heads] {
                for (QAccessibleInterface *head : heads)
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(head));
            });
            QCOMPARE(heads.size(), 1);
            QCOMPARE(heads.first()->role(), QAccessible::ColumnHeader);
            QCOMPARE(heads.first()->text(QAccessible::Name), titles[col]);
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
