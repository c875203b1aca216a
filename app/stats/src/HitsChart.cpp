#include <stats/HitsChart.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QDate>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <map>

QChart* NewHitsChart(const std::vector<HistoryDayHits>& hits)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("每日命中"));
    chart->legend()->setAlignment(Qt::AlignRight);

    // Rules in name order, so that a rule keeps its colour from one
    // refresh to the next.
    std::map<QString, std::map<QDate, qreal>> perRule;
    QDate first;
    QDate last;
    for (const HistoryDayHits& day : hits) {
        const QDate date(day.day / 10000, day.day / 100 % 100, day.day % 100);
        if (!date.isValid())
            continue;
        first = first.isValid() ? std::min(first, date) : date;
        last = last.isValid() ? std::max(last, date) : date;
        perRule[day.ruleName][date] += qreal(day.hits);
    }
    if (perRule.empty())
        return chart;
    // Years of history (retention off) would be bars too thin to see.
    first = std::max(first, last.addDays(1 - HITS_CHART_DAYS));

    QStringList categories;
    for (QDate day = first; day <= last; day = day.addDays(1))
        categories << day.toString(QStringLiteral("MM-dd"));

    auto* series = new QStackedBarSeries;
    qreal highest = 0;
    std::vector<qreal> totals(size_t(categories.size()), 0);
    for (const auto& [rule, days] : perRule) {
        auto* set = new QBarSet(rule);
        int index = 0;
        for (QDate day = first; day <= last; day = day.addDays(1), ++index) {
            const auto found = days.find(day);
            const qreal value = found == days.end() ? 0 : found->second;
            *set << value;
            totals[size_t(index)] += value;
        }
        series->append(set);
    }
    for (qreal total : totals)
        highest = std::max(highest, total);
    chart->addSeries(series);

    auto* dayAxis = new QBarCategoryAxis;
    dayAxis->append(categories);
    // Upright, a month of days fits under the bars.
    dayAxis->setLabelsAngle(-90);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    series->attachAxis(dayAxis);
    auto* countAxis = new QValueAxis;
    countAxis->setLabelFormat(QStringLiteral("%d"));
    countAxis->setRange(0, std::max<qreal>(highest, 1));
    countAxis->applyNiceNumbers();
    chart->addAxis(countAxis, Qt::AlignLeft);
    series->attachAxis(countAxis);
    return chart;
}
