#include <stats/HitsChart.h>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QColor>
#include <QDate>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Twenty colours told apart at a glance (Kelly's contrast set without black
// and white). The chart theme's own palette has five and pales the rest
// towards white, which leaves a plan's later rules invisible on the bars.
constexpr std::array<QRgb, 20> RULE_COLOURS = {
    0x0067A5, 0xBE0032, 0x008856, 0xF38400, 0x875692, 0xF3C300, 0x882D17, 0x8DB600, 0xE68FAC, 0x604E97,
    0xA1CAF1, 0xF6A600, 0xB3446C, 0x2B3D26, 0xC2B280, 0xE25822, 0x654522, 0xDCD300, 0x848482, 0xF99379,
};

}  // namespace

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
    size_t colour = 0;
    for (const auto& [rule, days] : perRule) {
        auto* set = new QBarSet(rule);
        set->setColor(QColor(RULE_COLOURS[colour++ % RULE_COLOURS.size()]));
        set->setBorderColor(set->color());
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
