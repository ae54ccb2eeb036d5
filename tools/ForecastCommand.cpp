#include "tools/ForecastCommand.h"
#include "common/Numbers.h"
#include "data/CsvImport.h"
#include "data/Dm.h"
#include "forecast/Normals.h"
#include "forecast/Training.h"
#include "forecast/TrainingCheck.h"
#include "common/platform/Platform.h"
#include "common/SafeWrite.h"
#include "common/TavoError.h"

#include <QDate>
#include <QDir>
#include <QFileDevice>

#include <cmath>
#include <exception>
#include <new>
#include <optional>

namespace {

struct Options {
    QDate from = QDate::currentDate();
    std::optional<unsigned> seed;
    QString diagram;
    bool normals = false;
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
            // Every printed day must have a four-digit year.
            if (o.from.addDays(kForecastDays - 1) > QDate(9999, 12, 31))
                throw UsageError{QStringLiteral("--from %1: the %2 days of the forecast would run past 9999-12-31")
                                     .arg(v).arg(kForecastDays)};
        } else if (a == QLatin1String("--seed")) {
            const QString v = takeValue(args, i, a);
            bool ok = false;
            const uint seed = v.toUInt(&ok);
            if (!ok)
                throw UsageError{QStringLiteral("--seed takes a whole number from 0 to 4294967295, not \"%1\"").arg(v)};
            o.seed = seed;
        } else if (a == QLatin1String("--diagram")) {
            o.diagram = takeValue(args, i, a);
        } else if (a == QLatin1String("--normals")) {
            o.normals = true;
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

QString degrees(std::int32_t tenths) { return fixedNumber(DegreesFromTenths(tenths), 1); }

QString counted(std::int32_t n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// "362 records, highest 35.2 °C, lowest -1.5 °C, from 2024-01-01 to
// 2024-12-31 (366 days), 3 missing observations and 1 blank line skipped,
// station 東京 (the first of 2)": what the window's end message says, in
// English.
QString summaryLine(const ImportSummary &s)
{
    QString line = QStringLiteral("%1, highest %2 °C, lowest %3 °C, from %4 to %5 (%6)")
                       .arg(counted(s.count, "record", "records"), degrees(*s.highest), degrees(*s.lowest),
                            s.earliest.toString(Qt::ISODate), s.latest.toString(Qt::ISODate),
                            counted(static_cast<std::int32_t>(s.earliest.daysTo(s.latest) + 1), "day", "days"));
    QStringList skipped;
    if (s.missing > 0)
        skipped << counted(s.missing, "missing observation", "missing observations");
    if (s.notObserved > 0)
        skipped << counted(s.notObserved, "value flagged not observed", "values flagged not observed");
    if (s.doubtful > 0)
        skipped << counted(s.doubtful, "doubtful value", "doubtful values");
    if (s.tooLittleData > 0)
        skipped << counted(s.tooLittleData, "value from too little data", "values from too little data");
    if (s.blank > 0)
        skipped << counted(s.blank, "blank line", "blank lines");
    if (!skipped.isEmpty()) {
        const QString last = skipped.takeLast();
        line += QStringLiteral(", %1 skipped")
                    .arg(skipped.isEmpty() ? last : skipped.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
    }
    if (s.unread == 1)
        line += QStringLiteral(", line %1 not read (neither header nor day)").arg(s.firstUnread);
    else if (s.unread > 1)
        line += QStringLiteral(", %1 lines not read (lines %2-%3, neither header nor day)")
                    .arg(s.unread)
                    .arg(s.firstUnread)
                    .arg(s.lastUnread);
    if (s.outOfOrder > 0)
        line += QStringLiteral(", dates out of order from line %1 (kept in file order)").arg(s.outOfOrder);
    if (!s.station.isEmpty())
        line += QStringLiteral(", station %1 (the first of %2)").arg(s.station).arg(s.stations);
    return line;
}

// Whether stream writes into the regular file at path (a shell's
// redirection: "> data.csv", "2>> log.png").
bool writesTo(const QTextStream &stream, const QString &path)
{
    const auto *file = qobject_cast<const QFileDevice *>(stream.device());
    if (!file)
        return false;
    const platform::FileStatus target = platform::fileStatus(path);
    const platform::FileStatus output = platform::fileStatus(*file);
    return target.kind == platform::FileStatus::Regular && output.kind == platform::FileStatus::Regular
        && output.identity == target.identity;
}

// Why the drawing must not be written to path, or an empty text: the
// program's write rule (the CSV it reads, however the name is spelt; a
// folder; anything but a regular file), and the files the forecast and the
// messages go to.
QString diagramTargetProblem(const QString &path, const QString &csv, const QTextStream &out, const QTextStream &err)
{
    if (QString problem = writeTargetProblem(path, {{csv, QStringLiteral("読み込む CSV ﾌｧｲﾙ")}}); !problem.isEmpty())
        return problem;
    if (writesTo(out, path))
        return QStringLiteral("予想を書き出している標準出力と同じﾌｧｲﾙです");
    if (writesTo(err, path))
        return QStringLiteral("ﾒｯｾｰｼﾞを書き出している標準ｴﾗｰ出力と同じﾌｧｲﾙです");
    return {};
}

void checkDiagramTarget(const QString &path, const QString &csv, const QTextStream &out, const QTextStream &err)
{
    if (const QString problem = diagramTargetProblem(path, csv, out, err); !problem.isEmpty())
        throw TavoError(QStringLiteral("図をﾌｧｲﾙ「%1」に保存できません: %2｡").arg(QDir::toNativeSeparators(path), problem));
}

// The drawing as a PNG, written whole or not at all. The target is looked
// at again: it may have changed while the network trained.
void saveDiagram(TVelFann &net, const QString &path, const QString &csv, const QTextStream &out, const QTextStream &err)
{
    checkDiagramTarget(path, csv, out, err);
    QImage bmp;
    net.CreateNeuronBmp(bmp);
    writeFileWhole(path, QStringLiteral("図"), [&bmp](QIODevice &file) { return bmp.save(&file, "PNG"); });
}

// Whether everything written to out reached its device: the stream's own
// status after a flush, then the file's flush and close, where the system
// reports what it could not write (a full disk shows only there).
bool outputComplete(QTextStream &out)
{
    out.flush();
    if (out.status() != QTextStream::Ok)
        return false;
    auto *file = qobject_cast<QFileDevice *>(out.device());
    if (!file)
        return true;
    if (!file->flush() || file->error() != QFileDevice::NoError)
        return false;
    file->close();
    return file->error() == QFileDevice::NoError;
}

// "2025-01-01,12.34" or, with the normals, "2025-01-01,12.34,10.12,6.50,13.90";
// a day without records near it leaves the last three empty.
QString forecastLine(const ForecastDay &p, bool withNormals)
{
    QString line = p.date.toString(Qt::ISODate) + QLatin1Char(',') + fixedNumber(p.temperature, 2);
    if (!withNormals)
        return line;
    const std::optional<DailyNormals::Day> &day = p.normal;
    if (!day)
        return line + QStringLiteral(",,,");
    for (double v : {day->normal, day->low, day->high})
        line += QLatin1Char(',') + fixedNumber(v, 2);
    return line;
}

// A failure: its message after the program's name on standard error, and
// the status of bad input.
int fail(QTextStream &err, const QString &message)
{
    err << "tavo-forecast: " << message << '\n';
    err.flush();
    return kExitBadInput;
}

// Refuses standard output or error that goes into the CSV itself (a
// shell's "tavo-forecast data.csv >> data.csv"): the forecast or a message
// would be added to the records. Said on the other stream, which is not the
// CSV: a message written into the CSV would spoil it. Whether to go on.
bool streamsLeaveTheCsv(const QString &csv, QTextStream &out, QTextStream &err, int *status)
{
    const bool outIntoCsv = writesTo(out, csv), errIntoCsv = writesTo(err, csv);
    if (!outIntoCsv && !errIntoCsv)
        return true;
    const QString message = QStringLiteral("%1が読み込む CSV ﾌｧｲﾙ「%2」に向いているため､何もしません(書き込むとﾃﾞｰﾀが失われます)｡")
                                .arg(outIntoCsv ? QStringLiteral("標準出力") : QStringLiteral("標準ｴﾗｰ出力"),
                                     QDir::toNativeSeparators(csv));
    if (!errIntoCsv)
        *status = fail(err, message);
    else if (!outIntoCsv)
        *status = fail(out, message);
    else
        *status = kExitBadInput;
    return false;
}

// A fraction as whole percent: 0.9 -> "90".
QString percent(double fraction) { return QString::number(std::lround(fraction * 100)); }

// The help in English, then in Japanese: the same text in both. Its figures
// come from the rules they describe.
QString englishHelp()
{
    return QStringLiteral(
        "Usage: tavo-forecast [--from YYYY-MM-DD] [--seed N] [--normals] [--diagram FILE.png] [CSV]\n"
        "\n"
        "Imports CSV (default: data.csv in the current folder), a file of daily maximum\n"
        "temperatures as downloaded from the Japan Meteorological Agency, trains the same\n"
        "3-3-1 network as the tavo window (100 passes over the records in file order) and\n"
        "prints its forecast for 366 days, one line per day: YYYY-MM-DD,temperature (degrees\n"
        "Celsius, two decimals). The number of records, the highest and lowest temperature and\n"
        "the skipped lines (missing observations, blank lines) go to standard error.\n"
        "\n"
        "After training, standard error also gets the training check's figures, in Japanese\n"
        "as the window gives them: the records and how far they scatter around their normals,\n"
        "the network's error on them, and how far the forecast lies from the normals (RMSE):\n"
        "  記録: 2012/01/01～2014/12/31 の 1,096件(平年値からのばらつき 3.48℃)\n"
        "  学習したﾃﾞｰﾀでの誤差: 4.91℃\n"
        "  2015/01/01からの予想と平年値の差: 3.47℃(366日)､記録のない月: なし\n"
        "A day's normal is the records' smooth seasonal curve: a least-squares fit of a mean,\n"
        "three yearly harmonics and, over %1 years or more, a straight-line trend. The\n"
        "window's warning follows (この予想は信頼できません｡ ...) when the records span less\n"
        "than %2 days, when months of the forecast have no record, when the forecast starts\n"
        "more than %3 years before or after the records, or when it lies more than %4 times\n"
        "the records' scatter from the normals; the forecast is printed all the same and the\n"
        "exit status stays 0.\n"
        "\n"
        "  --from YYYY-MM-DD  first day of the forecast (default: today)\n"
        "  --seed N           seed of the random starting weights; the same file and seed\n"
        "                     print the same lines on the same system (the C library's\n"
        "                     random numbers differ between systems, e.g. Linux and\n"
        "                     Windows); default: new weights every run\n"
        "  --normals          also print each day's normal and the range of the records\n"
        "                     around it (percentiles %5 to %6 within %7 days of the day):\n"
        "                     YYYY-MM-DD,forecast,normal,low,high; the last three are empty\n"
        "                     for a day without records within %7 days of it\n"
        "  --diagram FILE     also write the drawing of the trained network as a PNG image\n"
        "  --help             show this text\n"
        "\n"
        "Exit status: 0 success, 1 bad input (the message names the file or the line) or\n"
        "not enough memory, 2 wrong usage.\n")
        .arg(QString::number(DailyNormals::kTrendYears), groupedNumber(kShortestSpanDays), QString::number(kFarYears),
             QString::number(kApartRatio), percent(DailyNormals::kLowPercentile),
             percent(DailyNormals::kHighPercentile), QString::number(DailyNormals::kRangeDays));
}

QString japaneseHelp()
{
    return QStringLiteral(
        "使い方: tavo-forecast [--from 年-月-日] [--seed 数] [--normals] [--diagram 図.png] [CSVﾌｧｲﾙ]\n"
        "\n"
        "気象庁からﾀﾞｳﾝﾛｰﾄﾞした日最高気温の CSV(省略時は今のﾌｫﾙﾀﾞの data.csv)を読み込み､\n"
        "tavo の画面と同じﾈｯﾄﾜｰｸ(3-3-1､記録の順に 100 回)で学習して､366 日分の予想を\n"
        "1 日 1 行「年-月-日,気温」(摂氏､小数 2 桁)で標準出力に書きます｡件数と最高・最低気温､\n"
        "除外した行(欠測・空行)は標準ｴﾗｰに書きます｡\n"
        "\n"
        "学習のあと､記録と平年値からのばらつき､学習したﾃﾞｰﾀでの誤差､予想と平年値の差(RMSE)を\n"
        "画面と同じ言葉で標準ｴﾗｰに書きます｡平年値は記録のなめらかな季節変化の曲線です(平均､\n"
        "1年周期の3つの調和成分､%1年以上の記録では直線の傾向を最小二乗法で当てはめます)｡\n"
        "記録の期間が %2 日未満のとき､予測する月に記録がないとき､予想の初日が記録から %3 年より\n"
        "離れているとき､予想と平年値の差が記録のばらつきの %4 倍を超えるときは､画面と同じ警告\n"
        "(この予想は信頼できません｡ …)を続けて書きます｡予想はそのまま出力し､終了ｺｰﾄﾞは 0 のままです｡\n"
        "\n"
        "  --from 年-月-日   予想の初日(省略時は今日)\n"
        "  --seed 数         重みの初期値の乱数の種｡同じﾌｧｲﾙと種なら､同じｼｽﾃﾑでは\n"
        "                    同じ結果になります(乱数は Linux と Windows などで異なります)\n"
        "  --normals         各日の平年値と平年の範囲(その日の前後 %7 日の記録の %5～%6%)も\n"
        "                    「年-月-日,予想,平年値,下限,上限」で書きます(前後 %7 日に記録の\n"
        "                    ない日は最後の 3 つが空)\n"
        "  --diagram ﾌｧｲﾙ    学習したﾈｯﾄﾜｰｸの図を PNG で保存します\n"
        "  --help            この説明を表示します\n"
        "\n"
        "終了ｺｰﾄﾞ: 0 成功､1 入力の誤り(ﾌｧｲﾙ名か行番号を表示)またはﾒﾓﾘ不足､2 使い方の誤り\n")
        .arg(QString::number(DailyNormals::kTrendYears), groupedNumber(kShortestSpanDays), QString::number(kFarYears),
             QString::number(kApartRatio), percent(DailyNormals::kLowPercentile),
             percent(DailyNormals::kHighPercentile), QString::number(DailyNormals::kRangeDays));
}

} // namespace

QString forecastCommandHelp() { return englishHelp() + QLatin1Char('\n') + japaneseHelp(); }

int runForecastCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        out << forecastCommandHelp();
        return kExitOk;
    }
    // Like the window, out of memory and any other standard exception end
    // the command with a message instead of terminating the process.
    try {
        Options o;
        try {
            o = parse(arguments);
        } catch (const UsageError &e) {
            err << "tavo-forecast: " << e.message << "\nTry 'tavo-forecast --help'.\n";
            return kExitUsage;
        }

        // Refused before the work, not after a training run.
        if (int status = kExitOk; !streamsLeaveTheCsv(o.csv, out, err, &status))
            return status;
        if (!o.diagram.isEmpty())
            checkDiagramTarget(o.diagram, o.csv, out, err);

        Tdm dm;
        dm.createTable();
        dm.openView();
        // A file without records is refused by the import itself.
        const ImportSummary s = importCsvFile(dm, o.csv);
        err << summaryLine(s) << '\n';
        err.flush();

        const TrainedNetwork trained = trainForecastNetwork(dm, s.count, o.seed, o.from);
        TVelFann *net = trained.net.get();
        const TrainingCheck &check = trained.check;
        for (const QString &line : trainingFigures(check))
            err << line << '\n';
        if (check.warns)
            err << trainingWarning(check) << '\n';
        err.flush();
        if (!o.diagram.isEmpty())
            saveDiagram(*net, o.diagram, o.csv, out, err);
        // The forecast the check judged: made once.
        for (const ForecastDay &p : check.days)
            out << forecastLine(p, o.normals) << '\n';
        platform::clearLastSystemError();
        if (!outputComplete(out)) {
            return fail(err, QStringLiteral("予想を標準出力に書き込めません: %1｡")
                                 .arg(writeFailure(QStringLiteral("書き込み先のﾃﾞｨｽｸの空きや､出力先を確かめてください"))));
        }
    } catch (const std::exception &e) {
        return fail(err, failureMessage(e));
    }
    return kExitOk;
}
