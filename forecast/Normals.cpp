#include "forecast/Normals.h"
#include "forecast/Encoding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Trend terms in decades keep every column of the fit near 1 in size.
constexpr double kYearsPerTrendUnit = 10;

constexpr std::array<int, 13> kDaysBeforeMonth{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};


// The day of the year, 1-366, without a calendar object: a row's date is
// valid, the import saw to that.
int dayOfYear(int year, int month, int day)
{
    return kDaysBeforeMonth[static_cast<std::size_t>(month)] + day + (month > 2 && QDate::isLeapYear(year) ? 1 : 0);
}

// The middle of the day as a fraction of its year, 0-1.
double yearFraction(int year, int month, int day)
{
    return (dayOfYear(year, month, day) - 0.5) / (QDate::isLeapYear(year) ? 366 : 365);
}

double yearFraction(QDate d) { return yearFraction(d.year(), d.month(), d.day()); }

// Years, continuous across year ends.
double timeOf(QDate d) { return d.year() + yearFraction(d); }

// A record's place in its year as the fit sees it. The fit and the range
// each walk the rows once; the angles come from a table of the 366 days of
// both kinds of year rather than from a copy of every row.
struct Season {
    double fraction; // of the year, as yearFraction
    double cosine;
    double sine;
    int calendarDay; // 0-365, as in a leap year
};

Season seasonOf(const ObservationRow &r)
{
    struct Table {
        std::array<std::array<Season, 13 * 32>, 2> days{};
        Table()
        {
            for (int leap = 0; leap < 2; ++leap) {
                const int year = leap ? 2000 : 2001;
                for (int month = 1; month <= 12; ++month) {
                    for (int day = 1; day <= 31; ++day) {
                        const double x = yearFraction(year, month, day);
                        const double angle = 2 * std::numbers::pi * x;
                        days[static_cast<std::size_t>(leap)][static_cast<std::size_t>(month * 32 + day)] =
                            {x, std::cos(angle), std::sin(angle), dayOfYear(2000, month, day) - 1};
                    }
                }
            }
        }
    };
    static const Table table;
    return table.days[QDate::isLeapYear(r.dy) ? 1 : 0][static_cast<std::size_t>(r.dm * 32 + r.dd)];
}

// Solves the symmetric positive definite system a x = b (Cholesky), in place.
template <std::size_t N>
std::array<double, N> solve(std::array<std::array<double, N>, N> a, std::array<double, N> b)
{
    for (std::size_t j = 0; j < N; ++j) {
        for (std::size_t k = 0; k < j; ++k)
            a[j][j] -= a[j][k] * a[j][k];
        a[j][j] = std::sqrt(a[j][j]);
        for (std::size_t i = j + 1; i < N; ++i) {
            for (std::size_t k = 0; k < j; ++k)
                a[i][j] -= a[i][k] * a[j][k];
            a[i][j] /= a[j][j];
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t k = 0; k < i; ++k)
            b[i] -= a[i][k] * b[k];
        b[i] /= a[i][i];
    }
    for (std::size_t i = N; i-- > 0;) {
        for (std::size_t k = i + 1; k < N; ++k)
            b[i] -= a[k][i] * b[k];
        b[i] /= a[i][i];
    }
    return b;
}

// The p-quantile of sorted values, interpolated between the two nearest
// ranks (the usual definition of spreadsheets and R's default).
double quantile(const std::vector<float> &sorted, double p)
{
    const double h = (static_cast<double>(sorted.size()) - 1) * p;
    const auto below = static_cast<std::size_t>(std::floor(h));
    const double low = sorted[below];
    if (below + 1 >= sorted.size())
        return low;
    return low + (h - static_cast<double>(below)) * (sorted[below + 1] - low);
}

// Takes the sorted values `gone` out of the sorted `window`, one for one.
void removeSorted(std::vector<float> &window, std::span<const float> gone)
{
    auto g = gone.begin();
    auto kept = window.begin();
    for (auto w = window.begin(); w != window.end(); ++w) {
        if (g != gone.end() && *w == *g)
            ++g;
        else
            *kept++ = *w;
    }
    window.erase(kept, window.end());
}

void mergeSorted(std::vector<float> &window, std::span<const float> added, std::vector<float> &scratch)
{
    scratch.resize(window.size() + added.size());
    std::merge(window.begin(), window.end(), added.begin(), added.end(), scratch.begin());
    window.swap(scratch);
}

} // namespace

int calendarDayIndex(QDate date) { return dayOfYear(2000, date.month(), date.day()) - 1; }

DailyNormals::DailyNormals(std::span<const ObservationRow> rows)
{
    FLow.fill(std::numeric_limits<float>::quiet_NaN());
    FHigh.fill(std::numeric_limits<float>::quiet_NaN());
    if (rows.empty())
        return;
    FRecords = rows.size();
    double timeSum = 0;
    long first = std::numeric_limits<long>::max();
    long last = std::numeric_limits<long>::min();
    for (const ObservationRow &r : rows) {
        const long key = r.dy * 10000L + r.dm * 100L + r.dd;
        first = std::min(first, key);
        last = std::max(last, key);
        FMonths.at(static_cast<std::size_t>(r.dm)) = true;
        timeSum += r.dy + seasonOf(r).fraction;
    }
    FFirst = QDate(static_cast<int>(first / 10000), static_cast<int>(first / 100 % 100), static_cast<int>(first % 100));
    FLast = QDate(static_cast<int>(last / 10000), static_cast<int>(last / 100 % 100), static_cast<int>(last % 100));
    FTimeMean = timeSum / static_cast<double>(FRecords);
    FTrend = timeOf(FLast) - timeOf(FFirst) >= kTrendYears;
    fitCurve(rows);
    fitRange(rows);
}

DailyNormals::Terms DailyNormals::terms(double time, double cosine, double sine) const
{
    Terms t;
    t[0] = 1;
    t[1] = FTrend ? (time - FTimeMean) / kYearsPerTrendUnit : 0;
    // The higher harmonics from the first by the angle-sum formulas.
    double c = cosine, s = sine;
    for (std::size_t k = 1; k <= kHarmonics; ++k) {
        t[2 * k] = c;
        t[2 * k + 1] = s;
        const double next = c * cosine - s * sine;
        s = s * cosine + c * sine;
        c = next;
    }
    return t;
}

double DailyNormals::curve(double time, double cosine, double sine) const
{
    const Terms t = terms(time, cosine, sine);
    double value = 0;
    for (std::size_t i = 0; i < kTerms; ++i)
        value += FCoef[i] * t[i];
    return value;
}

void DailyNormals::fitCurve(std::span<const ObservationRow> rows)
{
    // Least squares through the normal equations. A small ridge keeps them
    // solvable where a term cannot be told from the others (no trend, or
    // records of a single season); it leaves a well-posed fit as it is.
    std::array<std::array<double, kTerms>, kTerms> a{};
    std::array<double, kTerms> b{};
    for (const ObservationRow &r : rows) {
        const Season s = seasonOf(r);
        const Terms t = terms(r.dy + s.fraction, s.cosine, s.sine);
        const double degrees = DegreesFromTenths(r.tavoh);
        for (std::size_t i = 0; i < kTerms; ++i) {
            for (std::size_t j = 0; j <= i; ++j)
                a[i][j] += t[i] * t[j];
            b[i] += t[i] * degrees;
        }
    }
    const double ridge = 1e-8 * static_cast<double>(rows.size());
    for (std::size_t i = 0; i < kTerms; ++i) {
        for (std::size_t j = 0; j < i; ++j)
            a[j][i] = a[i][j];
        if (i > 0)
            a[i][i] += ridge;
    }
    FCoef = solve(a, b);
}

void DailyNormals::fitRange(std::span<const ObservationRow> rows)
{
    // The departures in one array, grouped by calendar day (a counting
    // sort): four bytes a record, and each day's group sorted in place.
    std::array<std::size_t, kCalendarDays + 1> start{};
    for (const ObservationRow &r : rows)
        ++start[static_cast<std::size_t>(seasonOf(r).calendarDay) + 1];
    for (std::size_t day = 1; day <= kCalendarDays; ++day)
        start[day] += start[day - 1];
    std::vector<float> departures(rows.size());
    std::array<std::size_t, kCalendarDays> next{};
    std::copy(start.begin(), start.end() - 1, next.begin());
    double squares = 0;
    for (const ObservationRow &r : rows) {
        const Season s = seasonOf(r);
        const double e = DegreesFromTenths(r.tavoh) - curve(r.dy + s.fraction, s.cosine, s.sine);
        squares += e * e;
        departures[next[static_cast<std::size_t>(s.calendarDay)]++] = static_cast<float>(e);
    }
    FSpread = std::sqrt(squares / static_cast<double>(rows.size()));
    for (std::size_t day = 0; day < kCalendarDays; ++day)
        std::sort(departures.begin() + static_cast<std::ptrdiff_t>(start[day]),
                  departures.begin() + static_cast<std::ptrdiff_t>(start[day + 1]));

    // The window slides a day at a time and stays sorted: a day's bucket
    // leaves it and the next comes in.
    const auto bucket = [&departures, &start](int day) {
        const int days = static_cast<int>(kCalendarDays);
        const auto i = static_cast<std::size_t>(((day % days) + days) % days);
        return std::span<const float>(departures).subspan(start[i], start[i + 1] - start[i]);
    };
    std::vector<float> window;
    std::vector<float> scratch;
    for (int offset = -kRangeDays; offset <= kRangeDays; ++offset)
        mergeSorted(window, bucket(offset), scratch);
    for (int day = 0; day < static_cast<int>(kCalendarDays); ++day) {
        if (day > 0) {
            removeSorted(window, bucket(day - kRangeDays - 1));
            mergeSorted(window, bucket(day + kRangeDays), scratch);
        }
        if (window.empty())
            continue;
        const auto i = static_cast<std::size_t>(day);
        FLow[i] = static_cast<float>(quantile(window, kLowPercentile));
        FHigh[i] = static_cast<float>(quantile(window, kHighPercentile));
    }
}

std::optional<DailyNormals::Day> DailyNormals::at(QDate date) const
{
    if (FRecords == 0 || !date.isValid())
        return std::nullopt;
    const auto i = static_cast<std::size_t>(calendarDayIndex(date));
    if (std::isnan(FLow[i]))
        return std::nullopt;
    const double time = std::clamp(timeOf(date), timeOf(FFirst), timeOf(FLast));
    const double angle = 2 * std::numbers::pi * yearFraction(date);
    const double normal = curve(time, std::cos(angle), std::sin(angle));
    return Day{normal, normal + FLow[i], normal + FHigh[i]};
}
