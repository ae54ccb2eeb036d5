/*
 * Turns the view's rows into encoded samples, trains a fresh network on them over repeated passes,
 * and checks the result, then formats the dates and temperatures shown with a forecast.
 * trainForecastNetwork runs the chain: createForecastNetwork, then `started`, then trainOnView,
 * which reads the rows once, encodes them, trains on them and passes the same rows to
 * checkTraining. The title and the tooltip write dates with the same datePattern.
 */
#include "forecast/Training.h"
#include "common/Numbers.h"
#include "common/TavoError.h"

#include <algorithm>
#include <cmath>

std::vector<Sample> encodeRows(std::span<const ObservationRow> rows)
{
    std::vector<Sample> samples;
    samples.reserve(rows.size());
    for (const ObservationRow &r : rows)
        samples.push_back({EncodeDateInputs(r.dy, r.dm, r.dd), {EncodeTemperature(r.tavoh)}});
    return samples;
}

std::unique_ptr<TVelFann> createForecastNetwork(std::optional<unsigned> seed)
{
    return std::make_unique<TVelFann>(kLayerSizes, kConnectionRate, seed);
}

int trainPasses(TVelFann &net, std::span<const Sample> samples, int sampleCount)
{
    // A positive sampleCount with no samples would index past the end, so it raises. A zero or
    // negative count trains nothing and returns 0.
    if (sampleCount > 0 && samples.empty())
        throw TavoError(QStringLiteral("学習するﾃﾞｰﾀがありません｡"));
    int row = 0;
    for (int epoch = 1; epoch <= kTrainingPasses; ++epoch) {
        row = 0;
        for (int i = 1; i <= sampleCount; ++i) {
            const Sample &s = samples[static_cast<std::size_t>(row)];
            net.Train(s.inputs, s.output);
            // The cursor stays on the last sample. With 5 samples and sampleCount 7, each pass
            // trains rows 0,1,2,3,4,4,4 and ends on 4. With sampleCount 3, it trains 0,1,2 and
            // ends on 3.
            if (static_cast<std::size_t>(row) + 1 < samples.size())
                ++row;
        }
    }
    return row;
}

TrainingRun trainOnView(TVelFann &net, Tdm &dm, int sampleCount, QDate forecastFrom)
{
    const std::size_t expected = static_cast<std::size_t>(std::max(sampleCount, 0));
    const std::vector<ObservationRow> rows = dm.readRows(expected);
    int cursorRow = 0;
    {
        // The samples go when the run ends: the check needs only the rows.
        const std::vector<Sample> samples = encodeRows(rows);
        cursorRow = trainPasses(net, samples, sampleCount);
    }
    // The check sees only the rows that were trained on, which is fewer than sampleCount when the
    // view is shorter.
    const std::size_t trained = std::min(rows.size(), expected);
    return {cursorRow, checkTraining(net, std::span(rows).first(trained), forecastFrom)};
}

TrainedNetwork trainForecastNetwork(Tdm &dm, int sampleCount, std::optional<unsigned> seed, QDate forecastFrom,
                                    const std::function<void()> &started)
{
    std::unique_ptr<TVelFann> net = createForecastNetwork(seed);
    // started runs after the network exists but before training. If training throws, the
    // unique_ptr destroys the network.
    if (started)
        started();
    const TrainingRun run = trainOnView(*net, dm, sampleCount, forecastFrom);
    return {std::move(net), run.cursorRow, run.check};
}

QString datePattern(const QLocale &locale)
{
    // The separator is the first mark between the fields of the short date format.
    QChar sep = QLatin1Char('/');
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // Example: "dd.MM.yyyy" yields '.', giving "yyyy.MM.dd". A format with no such mark keeps '/'.
    for (const QChar c : shortFormat) {
        // Marks such as the right-to-left mark are not separators.
        if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace() && c.category() != QChar::Other_Format) {
            sep = c;
            break;
        }
    }
    return QStringLiteral("yyyy%1MM%1dd").arg(sep);
}

QString forecastTitle(QDate from, const QLocale &locale)
{
    return locale.toString(from, datePattern(locale)) + QStringLiteral("～1年間の最高気温予想");
}

QString dayValueText(QDate day, double temperature, const QLocale &locale)
{
    return locale.toString(day, datePattern(locale)) + QLatin1Char(' ') + fixedNumber(temperature, 1, locale)
        + QStringLiteral("℃");
}
