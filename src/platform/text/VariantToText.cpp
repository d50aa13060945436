// A variant as Delphi's VarToStr makes it text.
#include "platform/text/Cp936.h"
#include "platform/text/FormatSettings.h"

namespace cv::text {

// Invalid and null variants both return an empty text before any type is examined.
QString variantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToText(value.toDouble());
    case QMetaType::QDate:
        // A QDate carries no time, so midnight is supplied to formatDateTime.
        return formatDateTime(QStringLiteral("C"), value.toDate(), QTime(0, 0));
    case QMetaType::QTime: // a time on day 0 (no date: 1899-12-30)
        // The null QDate counts as 1899-12-30 (TDateTime 0) inside formatDateTime.
        return formatDateTime(QStringLiteral("C"), QDate(), value.toTime());
    case QMetaType::QDateTime:
        return dateTimeToText(value.toDateTime());
    case QMetaType::QByteArray:
        // Byte arrays are decoded as code page 936 instead of going through toString().
        return fromCp936(value.toByteArray());
    default:
        return value.toString();
    }
}

} // namespace cv::text
