/*
 * Builds the one process-wide FormatSettings: the struct's defaults, plus Chinese month and day
 * names in which each short name also serves as the long name.
 */
#include "platform/text/FormatSettings.h"

namespace cv::text {

const FormatSettings& formatSettings()
{
    // A function-local static filled by a lambda, so the names are set once, with thread-safe
    // initialisation, and every caller gets the same reference.
    static const FormatSettings settings = [] {
        FormatSettings s;
        static const char16_t* const months[12] = {u"一月", u"二月", u"三月",   u"四月",
                                                   u"五月", u"六月", u"七月",   u"八月",
                                                   u"九月", u"十月", u"十一月", u"十二月"};
        static const char16_t* const days[7] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                                u"星期四", u"星期五", u"星期六"};
        for (int i = 0; i < 12; ++i) {
            s.shortMonthNames[i] = QString::fromUtf16(months[i]);
            s.longMonthNames[i] = s.shortMonthNames[i];
        }
        for (int i = 0; i < 7; ++i) {
            s.shortDayNames[i] = QString::fromUtf16(days[i]);
            s.longDayNames[i] = s.shortDayNames[i];
        }
        return s;
    }();
    return settings;
}

} // namespace cv::text
