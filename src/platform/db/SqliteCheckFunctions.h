// SQL functions with which the procedures and constraints of an SQLite
// database check values as the hospital's SQL Server stores them.
//
//   cv_decimal(text, precision, scale)
//     The number a plain decimal text ("-12", "2.5") stands for when it fits
//     DECIMAL(precision, scale): at most precision - scale digits before the
//     point, at most `scale` decimals (a binary rounding tail such as
//     0.30000000000000004 counts as 0.3). An integer when scale is 0, else a
//     real rounded to `scale` decimals. NULL for NULL and for any other text:
//     exponents, "Inf", "NaN", blanks, separators.
//
//   cv_sha256(text)    the SHA-256 of the text's UTF-8 bytes, 64 hex digits.
//
//   cv_nchar_length(text)   length as NVARCHAR counts it: UTF-16 units.
//   cv_char_length(text)    length as VARCHAR of code page 936 counts it:
//                           ASCII one byte, any other character two (four
//                           beyond the Basic Multilingual Plane).
#pragma once

struct sqlite3;

namespace cv::db {

// Throws cv::Exception when a function cannot be registered.
void registerSqliteCheckFunctions(sqlite3* db);

} // namespace cv::db
