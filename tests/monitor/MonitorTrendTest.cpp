// The trend of a monitor group: the five-minute window, each value on its own scale, and
// the CSV of the samples.

#include <gtest/gtest.h>

#include <sstream>

#include "monitor/MonitorTrend.h"

namespace zmt {
namespace {

using namespace std::chrono_literals;

TEST(MonitorTrendTest, ReadingsFollowTheTypeCode) {
    struct Case {
        std::optional<std::string> code;
        uint16_t raw;
        std::optional<double> number;
    } cases[] = {
        {"1", 0xFFFF, 65535.0}, {"0.01", 0xFFFF, 655.35},    {"0.1", 123, 12.3},
        {"0.001", 1500, 1.5},   {"0.0001", 5, 0.0005},       {"2", 0xAB, 171.0},
        {"5", 42, 42.0},        {"6", 0x1222, std::nullopt}, {std::nullopt, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto n = MonitorNumber(c.code, c.raw);
        ASSERT_EQ(n.has_value(), c.number.has_value()) << c.code.value_or("none");
        if (n) {
            EXPECT_NEAR(*n, *c.number, 1e-9) << *c.code;
        }
    }
}

TEST(MonitorTrendTest, KeepsFiveMinutesAndDrawsEachValueOnItsOwnScale) {
    const auto t0 = MonitorTrend::Clock::now();
    MonitorTrend trend(t0);
    trend.SetRowName(0, "Frequency");
    trend.SetRowName(1, "Current");
    // Row 2 (the alarm row) has no name: never plotted.
    for (int s = 0; s <= 400; s += 100) {
        trend.Record(0, s / 10.0, "0.00", t0 + std::chrono::seconds(s));  // 0 .. 40 Hz
        trend.Record(1, 7.5, "7.5", t0 + std::chrono::seconds(s));        // constant
        trend.Record(2, 1, "1", t0 + std::chrono::seconds(s));
    }
    // Record drops what fell out of the window behind the newest sample of its row.
    ASSERT_EQ(trend.Row(0)->samples.size(), 4u);
    EXPECT_DOUBLE_EQ(trend.Row(0)->samples.front().t, 100.0);

    const auto data = trend.ChartData(400.0);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].row, 0);
    EXPECT_EQ(data[0].x, (std::vector<double>{-300, -200, -100, 0}));
    EXPECT_DOUBLE_EQ(data[0].y.front(), 0.0);
    EXPECT_DOUBLE_EQ(data[0].y.back(), 100.0);
    EXPECT_DOUBLE_EQ(data[0].min, 10.0);
    EXPECT_DOUBLE_EQ(data[0].max, 40.0);
    EXPECT_EQ(data[0].label, "Frequency 10.00 \xE2\x80\xA6 40.00");
    // A value that never moved sits in the middle of its band.
    for (double y : data[1].y) EXPECT_DOUBLE_EQ(y, 50.0);

    // Later: the window moves on, Trim frees the old samples of every row.
    trend.Trim(650.0);
    EXPECT_EQ(trend.Row(0)->samples.size(), 1u);
    EXPECT_TRUE(trend.ChartData(1000.0).empty());
}

TEST(MonitorTrendTest, CsvListsTheWindowInTimeOrderWithTheRowsOwnDecimals) {
    const auto t0 = MonitorTrend::Clock::now();
    MonitorTrend trend(t0);
    trend.SetRowName(0, "Output frequency");
    trend.SetRowName(1, "Bus voltage, DC");
    trend.Record(0, 50, "50.00", t0 + 10s);
    trend.Record(1, 540.5, "540.5", t0 + 10500ms);
    trend.Record(0, 49.5, "49.50", t0 + 11s);
    std::ostringstream out;
    trend.WriteCsv(out, 11.0);
    EXPECT_EQ(out.str(),
              "seconds,name,value\n"
              "-1.000,Output frequency,50.00\n"
              "-0.500,\"Bus voltage, DC\",540.5\n"
              "0.000,Output frequency,49.50\n");
}

}  // namespace
}  // namespace zmt
