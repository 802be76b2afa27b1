/*
 * Turns a Western date into a lunar one by counting the days since the table's first day, taking
 * off whole lunar years, then months, until the rest fits inside one month. All lengths come from
 * one packed word per year: LunarMonthDays decodes a single month, LunarYearDays adds up twelve of
 * them, and LunarDateStr walks with both. A wrong bit in the table therefore shifts the dates that
 * follow it.
 */
#include "core/Lunar.h"

#include <array>

namespace {

// The published lunar month data, one word per lunar year from 1900: bits 15..4 give months
// 1..12 (set = 30 days, clear = 29), bits 3..0 the repeated month (0 = none), bit 16 the
// length of the repetition (set = 30 days).
constexpr std::array<unsigned, LastLunarYear - FirstLunarYear + 1> LunarYearInfo = {
    0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2, // 1900
    0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977, // 1910
    0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970, // 1920
    0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950, // 1930
    0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557, // 1940
    0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0, // 1950
    0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0, // 1960
    0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6, // 1970
    0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570, // 1980
    0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0, // 1990
    0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5, // 2000
    0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930, // 2010
    0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530, // 2020
    0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45, // 2030
    0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0, // 2040
    0x14b63,                                                                                   // 2050
};

// Lunar new year of the first year in the table.
const QDate TableStart(1900, 1, 31);

bool inTable(int lunarYear)
{
    return lunarYear >= FirstLunarYear && lunarYear <= LastLunarYear;
}

// The index is unchecked, so callers test inTable first; a year outside would read beyond the
// array.
unsigned infoOf(int lunarYear)
{
    return LunarYearInfo[size_t(lunarYear - FirstLunarYear)];
}

} // namespace

int LeapMonthOf(int lunarYear)
{
    return inTable(lunarYear) ? int(infoOf(lunarYear) & 0xF) : 0;
}

LunarMonthLength LunarMonthDays(int lunarYear, int month)
{
    if (!inTable(lunarYear) || month < 1 || month > 12)
        return {};
    const unsigned info = infoOf(lunarYear);
    LunarMonthLength length;
    // Month 1 tests bit 15 and month 12 bit 4. For 1900, 0x04bd8 has bit 15 clear and bit 14 set:
    // month 1 has 29 days, month 2 has 30.
    length.days = info & (0x10000u >> month) ? 30 : 29;
    // A year without a repetition gives 0 here, which no month from 1 to 12 equals.
    if (month == LeapMonthOf(lunarYear))
        length.leapDays = info & 0x10000u ? 30 : 29;
    return length;
}

int LunarYearDays(int lunarYear)
{
    int days = 0;
    for (int month = 1; month <= 12; ++month) {
        const LunarMonthLength length = LunarMonthDays(lunarYear, month);
        days += length.days + length.leapDays;
    }
    return days;
}

QString LunarDateStr(const QDate &date)
{
    if (!date.isValid() || date < TableStart)
        return {};
    qint64 span = TableStart.daysTo(date);
    int year = FirstLunarYear;
    // inTable has to come first: LunarYearDays gives 0 past the table, and the span would never
    // fall below that.
    while (inTable(year) && span >= LunarYearDays(year))
        span -= LunarYearDays(year++);
    if (!inTable(year))
        return {};
    int month = 1;
    // Needs no upper bound, as span is already less than the days of this year's months and
    // repetition. In 1900 a span of 29 uses up month 1 and leaves 0, giving 19000201.
    for (;; ++month) {
        const LunarMonthLength length = LunarMonthDays(year, month);
        if (span < length.days)
            break;
        span -= length.days;
        if (span < length.leapDays)
            break; // in the repetition, which keeps the month's number
        span -= length.leapDays;
    }
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(span + 1, 2, 10, QLatin1Char('0'));
}
