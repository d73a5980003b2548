// DATE values: the calendar, the 7-byte stored form and the clock.
#include "ora_date.h"

#include <ctime>

namespace sqlrt {

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool date_is_valid(const OraDate &d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= days_in_month(d.year, d.month) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 &&
           d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

void date_to_blob(const OraDate &d, unsigned char out[kDateBlobSize]) {
    out[0] = static_cast<unsigned char>(d.year / 100 + 100);
    out[1] = static_cast<unsigned char>(d.year % 100 + 100);
    out[2] = static_cast<unsigned char>(d.month);
    out[3] = static_cast<unsigned char>(d.day);
    out[4] = static_cast<unsigned char>(d.hour + 1);
    out[5] = static_cast<unsigned char>(d.minute + 1);
    out[6] = static_cast<unsigned char>(d.second + 1);
}

bool date_from_blob(const void *bytes, size_t n, OraDate *out) {
    if (!bytes || n != kDateBlobSize) return false;
    const auto *b = static_cast<const unsigned char *>(bytes);
    if (b[0] < 100 || b[0] > 199 || b[1] < 100 || b[1] > 199) return false;
    OraDate d;
    d.year = (b[0] - 100) * 100 + (b[1] - 100);
    d.month = b[2];
    d.day = b[3];
    d.hour = b[4] - 1;
    d.minute = b[5] - 1;
    d.second = b[6] - 1;
    if (!date_is_valid(d)) return false;
    if (out) *out = d;
    return true;
}

OraDate date_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    OraDate d;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
    return d;
}

}  // namespace sqlrt
