#pragma once

#include <QString>

namespace karvo {

// A time of day without a date; text form "HH:mm".
struct ClockTime {
    int hour = 0;   // 0-23
    int minute = 0; // 0-59

    // Minutes since midnight.
    int minutesOfDay() const { return hour * 60 + minute; }
    // "HH:mm", both parts zero-padded to two digits.
    QString toString() const;
    // Reads "H:m" (further ":"-separated pieces such as seconds are ignored).
    // Throws ParseError for text without ":", a piece that is not an integer, or an
    // hour or minute out of range.
    static ClockTime fromString(const QString &text);

    bool operator==(const ClockTime &) const = default;
};

} // namespace karvo
