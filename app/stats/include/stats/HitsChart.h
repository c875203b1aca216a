#pragma once
// The chart of the statistics window: one stacked bar per day, one coloured
// part per rule, so that a flood shows as a tall day and the rule that
// caught it as the colour that fills it.

#include <history/HistoryTypes.h>

#include <vector>

class QChart;

// The chart covers at most this many days, the last ones.
constexpr int HITS_CHART_DAYS = 92;

// A new chart of hits (days in any order, rules in any order). Days without
// hits between the first and the last are shown, empty, so that the bars
// keep their place in time.
QChart* NewHitsChart(const std::vector<HistoryDayHits>& hits);
