/*
 * Converts values between QVariant and the ABI's CvVariant, and dates between QDateTime and the
 * variant day count. fromCvVariant maps each tagged variant type to the nearest Qt type.
 * toCvVariant works the other way by Qt type id, sending everything it does not list through
 * toString. Both date helpers do their arithmetic in UTC against one shared epoch, so the local
 * time zone and daylight saving never shift the day count.
 */
#include "Variant.h"

#include "WideString.h"

#include <QDateTime>

#include <cmath>

namespace cv {

using namespace corvelian;

namespace {
const QDateTime& oleEpoch()
{
    // The epoch is built once and kept in UTC, so msecsTo and addMSecs count plain 24-hour days
    // with no daylight-saving gaps.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch;
}
} // namespace

double dateTimeToOleDate(const QDateTime& dt)
{
    // The wall-clock date and time are re-read as UTC, so 1899-12-31 06:00 gives 1 day plus
    // 21600000 ms, which is 1.25.
    const qint64 ms = oleEpoch().msecsTo(QDateTime(dt.date(), dt.time(), Qt::UTC));
    return double(ms) / 86400000.0;
}

QDateTime oleDateToDateTime(double date)
{
    // llround keeps the millisecond nearest to the fraction. The UTC result's date and time are
    // then taken as a local wall-clock value, which undoes the re-reading in dateTimeToOleDate.
    const QDateTime utc = oleEpoch().addMSecs(qint64(std::llround(date * 86400000.0)));
    return QDateTime(utc.date(), utc.time());
}

QVariant fromCvVariant(const CvVariant& v)
{
    switch (v.vt) {
    case CV_VT_EMPTY:
        return {};
    case CV_VT_NULL:
        // NULL becomes a QVariant holding nullptr, so callers can tell it apart from EMPTY, which
        // gives an invalid QVariant.
        return QVariant::fromValue(nullptr);
    case CV_VT_I2:
        return int(v.i2);
    case CV_VT_I4:
        return int(v.i4);
    case CV_VT_R4:
        return double(v.r4);
    case CV_VT_R8:
        return v.r8;
    case CV_VT_CY:
        // Currency is a fixed-point integer scaled by 10000: 12345 becomes 1.2345.
        return double(v.cy) / 10000.0;
    case CV_VT_DATE:
        return oleDateToDateTime(v.date);
    case CV_VT_BSTR:
        return fromWide(v.bstr);
    case CV_VT_BOOL:
        return v.boolVal != 0;
    case CV_VT_I1:
        return int(v.i1);
    case CV_VT_UI1:
        return uint(v.ui1);
    case CV_VT_UI2:
        return uint(v.ui2);
    case CV_VT_UI4:
        return uint(v.ui4);
    case CV_VT_I8:
        return qlonglong(v.i8);
    case CV_VT_UI8:
        return qulonglong(v.ui8);
    // Tags not listed come back as an invalid QVariant, the same as EMPTY.
    default:
        return {};
    }
}

void toCvVariant(const QVariant& value, CvVariant* out)
{
    CvVariantInit(out);
    if (!value.isValid())
        return;
    // A null QString is not sent as NULL. It falls through to the string case, where allocWide
    // gives a null string for the empty text.
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        out->vt = CV_VT_NULL;
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out->vt = CV_VT_BOOL;
        out->boolVal = value.toBool() ? CV_TRUE : CV_FALSE_BOOL;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        out->vt = CV_VT_I4;
        out->i4 = value.toInt();
        break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out->vt = CV_VT_UI4;
        out->ui4 = value.toUInt();
        break;
    case QMetaType::LongLong:
    case QMetaType::Long:
        out->vt = CV_VT_I8;
        out->i8 = value.toLongLong();
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        out->vt = CV_VT_UI8;
        out->ui8 = value.toULongLong();
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        out->vt = CV_VT_R8;
        out->r8 = value.toDouble();
        break;
    case QMetaType::QDate:
        out->vt = CV_VT_DATE;
        // A plain date is sent as midnight, so its day count has no fraction.
        out->date = dateTimeToOleDate(QDateTime(value.toDate(), QTime(0, 0)));
        break;
    case QMetaType::QDateTime:
        out->vt = CV_VT_DATE;
        out->date = dateTimeToOleDate(value.toDateTime());
        break;
    default:
        out->vt = CV_VT_BSTR;
        out->bstr = allocWide(value.toString());
        break;
    }
}

} // namespace cv
