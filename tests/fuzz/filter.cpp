// Filter expressions of the memory table: any text is a filter or a clear refusal, and
// a filter that parses selects rows without fault.
#include "FuzzInput.h"

#include "platform/abi/Exception.h"
#include "platform/memtable/MemTable.h"

namespace {

// Builds the three-row table once, through a function-local static initialised on first call, and
// hands the same object to every run; it is never freed, so it lasts for the whole process.
cv::MemTable& table()
{
    static cv::MemTable* rows = [] {
        auto* t = new cv::MemTable;
        t->defineFields({{QStringLiteral("ID"), cv::FieldType::Integer},
                         {QStringLiteral("NAME"), cv::FieldType::WideString, 20},
                         {QStringLiteral("AMOUNT"), cv::FieldType::Currency},
                         {QStringLiteral("R"), cv::FieldType::Float},
                         {QStringLiteral("OK"), cv::FieldType::Boolean},
                         {QStringLiteral("DT"), cv::FieldType::DateTime},
                         {QStringLiteral("T"), cv::FieldType::Time}});
        t->open();
        // Each row holds one value per field, in the order defineFields gave them. Empty
        // QVariants, a quote and an asterisk in a name, a huge negative float and a leap-day date
        // give filters nulls and edge values to meet.
        const QVariant values[][7] = {
            {1, QStringLiteral("甲"), 1.5, 2.25, true, QStringLiteral("2024-01-01"), {}},
            {2, {}, {}, {}, {}, {}, QStringLiteral("10:00")},
            {3, QStringLiteral("O'Neil*"), -3, -1e300, false, QStringLiteral("2024-02-29 23:59"),
             QStringLiteral("23:59:59.999")},
        };
        for (const auto& row : values) {
            t->append();
            // The value is matched to its field by position through fieldDef(f), so values[][f]
            // must follow the field order above.
            for (int f = 0; f < 7; ++f)
                t->setValue(t->fieldDef(f).name, row[f]);
            t->post();
        }
        return t;
    }();
    return *rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cv::MemTable& rows = table();
    // Filtering is switched off before the new filter text is set, so each run starts from the
    // full table whatever the last input left.
    rows.setFiltered(false);
    try {
        // A text that does not parse throws cv::Exception, the accepted refusal caught below.
        rows.setFilter(cv::fuzz::text(data, size));
        rows.setFiltered(true);
        int count = 0;
        for (rows.first(); !rows.eof(); rows.next())
            ++count;
        // Walking first()/next() must count the same rows as recordCount(), and with three rows
        // never more than 3.
        cv::fuzz::require(count == rows.recordCount() && count <= 3, "filtered rows are counted");
    } catch (const cv::Exception&) {
    }
    return 0;
}
