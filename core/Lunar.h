#pragma once
// Chinese lunar calendar for the lunar years 1900 to 2050: Western dates from 1900-01-31
// (lunar 1900-01-01) to 2051-02-10 (the last day of lunar year 2050).
#include <QDate>
#include <QString>

inline constexpr int FirstLunarYear = 1900;
inline constexpr int LastLunarYear = 2050;

struct LunarMonthLength {
    int days = 0;     // 29 or 30
    int leapDays = 0; // days of the month's leap repetition, 0 when it is not repeated
};

// The month the lunar year repeats, 0 when it has no leap month (or lies outside the table).
int LeapMonthOf(int lunarYear);
// Days of month 1..12 of the lunar year and of its repetition; zeros outside the table.
LunarMonthLength LunarMonthDays(int lunarYear, int month);
// Days of the whole lunar year, leap month included; 0 outside the table.
int LunarYearDays(int lunarYear);

// The lunar date as "yyyymmdd" (a date in a leap month carries the number of the month it
// repeats); empty for an invalid date or one outside the table.
QString LunarDateStr(const QDate &date);
