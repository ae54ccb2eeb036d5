#include "tools/ForecastCommand.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "forecast/Training.h"
#include "common/TavoError.h"

#include <QDate>

#include <optional>

namespace {

struct Options {
    QDate from = QDate::currentDate();
    std::optional<unsigned> seed;
    QString diagram;
    QString csv = QStringLiteral("data.csv");
};

struct UsageError {
    QString message;
};

QString takeValue(const QStringList &args, qsizetype &i, const QString &option)
{
    if (i + 1 >= args.size())
        throw UsageError{QStringLiteral("%1 needs a value").arg(option)};
    return args[++i];
}

Options parse(const QStringList &args)
{
    Options o;
    bool haveCsv = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--from")) {
            const QString v = takeValue(args, i, a);
            o.from = QDate::fromString(v, Qt::ISODate);
            if (!o.from.isValid() || v.size() != 10)
                throw UsageError{QStringLiteral("--from takes a date YYYY-MM-DD, not \"%1\"").arg(v)};
        } else if (a == QLatin1String("--seed")) {
            const QString v = takeValue(args, i, a);
            bool ok = false;
            const uint seed = v.toUInt(&ok);
            if (!ok)
                throw UsageError{QStringLiteral("--seed takes a whole number from 0 to 4294967295, not \"%1\"").arg(v)};
            o.seed = seed;
        } else if (a == QLatin1String("--diagram")) {
            o.diagram = takeValue(args, i, a);
        } else if (a == QLatin1String("--")) {
            if (i + 1 < args.size() && !haveCsv) {
                o.csv = args[++i];
                haveCsv = true;
            }
            if (i + 1 < args.size())
                throw UsageError{QStringLiteral("only one CSV file can be given")};
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            throw UsageError{QStringLiteral("unknown option %1").arg(a)};
        } else if (haveCsv) {
            throw UsageError{QStringLiteral("only one CSV file can be given")};
        } else {
            o.csv = a;
            haveCsv = true;
        }
    }
    return o;
}

QString degrees(std::int32_t tenths) { return QString::number(tenths / 10.0, 'f', 1); }

} // namespace

QString forecastCommandHelp()
{
    return QStringLiteral(
        "Usage: tavo-forecast [--from YYYY-MM-DD] [--seed N] [--diagram FILE.png] [CSV]\n"
        "\n"
        "Imports CSV (default: data.csv in the current folder), a file of daily maximum\n"
        "temperatures as downloaded from the Japan Meteorological Agency, trains the same\n"
        "3-3-1 network as the tavo window (100 passes over the records in file order) and\n"
        "prints its forecast for 366 days, one line per day: YYYY-MM-DD,temperature (degrees\n"
        "Celsius, two decimals). The number of records and the highest and lowest temperature\n"
        "go to standard error.\n"
        "\n"
        "  --from YYYY-MM-DD  first day of the forecast (default: today)\n"
        "  --seed N           seed of the random starting weights; the same file and seed\n"
        "                     always print the same lines (default: new weights every run)\n"
        "  --diagram FILE     also write the drawing of the trained network as a PNG image\n"
        "  --help             show this text\n"
        "\n"
        "Exit status: 0 success, 1 bad input (the message names the file or the line),\n"
        "2 wrong usage.\n"
        "\n"
        "使い方: tavo-forecast [--from 年-月-日] [--seed 数] [--diagram 図.png] [CSVファイル]\n"
        "\n"
        "気象庁からダウンロードした日最高気温の CSV（省略時は今のフォルダーの data.csv）を読み込み、\n"
        "tavo の画面と同じネットワーク（3-3-1、記録の順に 100 回）で学習して、366 日分の予想を\n"
        "1 日 1 行「年-月-日,気温」（摂氏、小数 2 桁）で標準出力に書きます。件数と最高・最低気温は\n"
        "標準エラーに書きます。\n"
        "\n"
        "  --from 年-月-日   予想の初日（省略時は今日）\n"
        "  --seed 数         重みの初期値の乱数の種。同じファイルと種なら同じ結果になります\n"
        "  --diagram ファイル 学習したネットワークの図を PNG で保存します\n"
        "  --help            この説明を表示します\n"
        "\n"
        "終了コード: 0 成功、1 入力の誤り（ファイル名か行番号を表示）、2 使い方の誤り\n");
}

int runForecastCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << forecastCommandHelp();
        return kExitOk;
    }
    Options o;
    try {
        o = parse(arguments);
    } catch (const UsageError &e) {
        err << "tavo-forecast: " << e.message << "\nTry 'tavo-forecast --help'.\n";
        return kExitUsage;
    }

    try {
        Tdm dm;
        dm.createTable();
        dm.openView();
        const ImportSummary s = importCsvFile(dm, o.csv);
        if (s.count == 0)
            throw TavoError(QStringLiteral("ファイル「%1」に記録がありません。ﾃﾞｰﾀの読込をお願いします｡").arg(o.csv));
        err << s.count << " records, highest " << degrees(*s.highest) << " °C, lowest " << degrees(*s.lowest)
            << " °C\n";
        err.flush();

        std::unique_ptr<TVelFann> net = createForecastNetwork(o.seed);
        const TrainingCheck check = trainOnView(*net, dm, s.count).check;
        err << "fit on the " << check.rows << " training records (RMSE): network " << degreesText(check.networkRmse, 2)
            << " °C, monthly normals " << degreesText(check.normalsRmse, 2) << " °C\n";
        if (check.warns)
            err << trainingWarning(check) << '\n';
        err.flush();
        if (!o.diagram.isEmpty()) {
            QImage bmp;
            net->CreateNeuronBmp(bmp);
            if (!bmp.save(o.diagram, "PNG"))
                throw TavoError(QStringLiteral("図をファイル「%1」に保存できません").arg(o.diagram));
        }
        for (const ForecastPoint &p : forecastYear(*net, o.from))
            out << p.date.toString(Qt::ISODate) << ',' << QString::number(p.temperature, 'f', 2) << '\n';
        out.flush();
    } catch (const TavoError &e) {
        err << "tavo-forecast: " << e.message() << '\n';
        return kExitBadInput;
    }
    return kExitOk;
}
