/*
 * Gathers the tab-separated lines the terminals print, checks them against what the database kept
 * for the run, and prints the figures. add files each line by kind: times, refusal messages with
 * numbers masked, and, for saves that went through, the document key, the days written or the
 * winning login per row. check runs after all lines are in, reads the database as administrator
 * and counts what was lost, duplicated, won twice or written though refused. print reports those
 * counts and answers whether all of them are zero.
 */
#include "SaveTally.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace cv::bench {

namespace {

// Nearest-rank percentile over a sorted copy, taking the value at rank ceil(p·n): with 20 values p
// 0.95 picks index 18 and p 1.0 index 19, the maximum; with 5 values p 0.5 picks index 2; an empty
// list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::max(0.0, std::ceil(p * double(values.size())) - 1));
    return values[std::min(at, values.size() - 1)];
}

// A refusal is clear only when it opens with one of the three procedures' own failure prefixes;
// any other error text is unclear and fails the run.
bool isClearRefusal(const QString& error)
{
    for (const char* prefix : {"保存用药申请失败：", "手术审批失败：", "处方审核失败："})
        if (error.startsWith(QString::fromUtf8(prefix)))
            return true;
    return false;
}

// The winners the database recorded, per row: the approver of an
// application, the auditor of a prescription, the approver of an operation.
QHash<int, int> recorded(db::Connection& connection, SaveKind kind)
{
    // Only decided rows count: applications with VDZ17 1, prescriptions with VFK12 1 or 2, and
    // every VEI1 row; check calls this for the three racing kinds only.
    const QString sql = kind == SaveKind::ApproveMedication
                            ? QStringLiteral("SELECT VDZ01, BCE01A FROM VDZ1 WHERE VDZ17 = 1")
                        : kind == SaveKind::Audit
                            ? QStringLiteral("SELECT VFK01, BCE01B FROM VFK1 WHERE VFK12 IN (1, 2)")
                            : QStringLiteral("SELECT VAF01, BCE01 FROM VEI1");
    QHash<int, int> winners;
    for (const auto& row : selectRows(connection, sql))
        winners.insert(row[0].toInt(), row[1].toInt());
    return winners;
}

} // namespace

void SaveTally::add(const QString& line)
{
    const QStringList f = line.split(u'\t');
    // A line with fewer than nine fields is dropped uncounted.
    if (f.size() < 9)
        return;
    // Clamping keeps a malformed kind inside the per-kind arrays.
    const int kind = std::clamp(f[0].toInt(), 0, kSaveKinds - 1);
    const double ms = f[4].toDouble();
    m_times.push_back(ms);
    m_kindTimes[kind].push_back(ms);
    m_waits.push_back(f[7].toDouble());
    // The error is every field from the ninth on, rejoined, so any tab inside it survives.
    const QString error = f.mid(8).join(u'\t');
    // Every error counts among the refused times, clear or not; unclear texts are kept whole and
    // stay out of the message tally.
    if (!error.isEmpty()) {
        m_refusedTimes.push_back(ms);
        if (!isClearRefusal(error)) {
            m_unclear << error;
            return;
        }
        // Digits not preceded by a letter or digit become N, so refusals that differ only in a row
        // number share one entry, while a column name such as VDZ01 stays as it is.
        static const QRegularExpression number(QStringLiteral("(?<![A-Za-z0-9])[0-9]+"));
        ++m_refusals[QString(error).replace(number, QStringLiteral("N"))];
        m_reload += error.contains(QString::fromUtf8("请刷新后重试")) ? 1 : 0;
        return;
    }
    m_savedTimes.push_back(ms);
    ++m_saved[kind];
    const int target = f[2].toInt();
    switch (SaveKind(kind)) {
    case SaveKind::Apply:
        // A resend carries the first send's key, so the document set holds one entry for both.
        m_resent += f[5] == QLatin1String("1") ? 1 : 0;
        m_documents.insert(f[3]);
        break;
    case SaveKind::ChangeDays:
        // Every days value saved on an application is kept; check accepts any of them as the
        // stored one.
        m_days[target].insert(f[6].toInt());
        break;
    default:
        // Every login whose save on this target went through; more than one is a double winner.
        m_winners[kind][target].insert(f[1].toInt());
        break;
    }
}

void SaveTally::check(const LoadDatabase& database, const QString& run)
{
    // check adds to the counters and never resets them.
    auto admin = database.connect(0);
    // New applications: one row per document that went through, resends
    // included, and none of a refused one.
    const Rows added =
        selectRows(*admin, QStringLiteral("SELECT VDZ16, count(*) FROM VDZ1 WHERE VDZ16 LIKE '%1%' "
                                          "GROUP BY VDZ16")
                               .arg(Terminal::remark(QStringLiteral("load-%1-").arg(run))));
    QSet<QString> stored;
    for (const auto& row : added) {
        // Stripping the five characters of "load " turns a remark "load load-R-2-6" back into the
        // key "load-R-2-6" that add recorded.
        const QString key = row[0].toString().mid(Terminal::remark({}).size());
        stored.insert(key);
        // Several rows under one key mean a resend was stored twice; a key no terminal reported as
        // saved is a row written though refused.
        m_duplicated += row[1].toInt() > 1 ? 1 : 0;
        m_phantoms += m_documents.contains(key) ? 0 : 1;
    }
    for (const QString& key : m_documents)
        m_lostOf[int(SaveKind::Apply)] += stored.contains(key) ? 0 : 1;
    // Changed days: the application holds one of the values saved.
    const Rows days = selectRows(*admin, QStringLiteral("SELECT VDZ01, VDZ09 FROM VDZ1"));
    QHash<int, int> storedDays;
    for (const auto& row : days)
        storedDays.insert(row[0].toInt(), row[1].toInt());
    // An application missing from the table reads as days 0, which no change writes, so it counts
    // as lost.
    for (auto it = m_days.cbegin(); it != m_days.cend(); ++it)
        m_lostOf[int(SaveKind::ChangeDays)] +=
            it.value().contains(storedDays.value(it.key())) ? 0 : 1;
    // Approvals and audits: the one login that went through is the one kept.
    for (const SaveKind kind :
         {SaveKind::ApproveMedication, SaveKind::Audit, SaveKind::ApproveOperation}) {
        const QHash<int, int> kept = recorded(*admin, kind);
        const auto& winners = m_winners[int(kind)];
        for (auto it = winners.cbegin(); it != winners.cend(); ++it) {
            // No decided row means lost; several reported winners, or a kept login other than the
            // one reported, means a double winner.
            if (!kept.contains(it.key()))
                ++m_lostOf[int(kind)];
            else if (it.value().size() > 1 || !it.value().contains(kept.value(it.key())))
                ++m_doubleWinners;
        }
    }
    for (const int lost : m_lostOf)
        m_lost += lost;
}

bool SaveTally::print(std::FILE* out) const
{
    // Unclear errors are among the refused times, so subtracting them leaves the clear refusals.
    const int refused = int(m_refusedTimes.size()) - int(m_unclear.size());
    std::fprintf(out,
                 "saved %zu: %d applications (%d resent, %lld documents), %d changes of days, "
                 "%d medication approvals, %d audits, %d operation approvals\n",
                 m_savedTimes.size(), m_saved[int(SaveKind::Apply)], m_resent,
                 static_cast<long long>(m_documents.size()), m_saved[int(SaveKind::ChangeDays)],
                 m_saved[int(SaveKind::ApproveMedication)], m_saved[int(SaveKind::Audit)],
                 m_saved[int(SaveKind::ApproveOperation)]);
    std::fprintf(out, "refused with the procedures' messages %d (asked to reload %d):\n", refused,
                 m_reload);
    std::vector<std::pair<int, QString>> messages;
    for (auto it = m_refusals.cbegin(); it != m_refusals.cend(); ++it)
        messages.emplace_back(it.value(), it.key());
    std::sort(messages.begin(), messages.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, message] : messages)
        std::fprintf(out, "  %6d  %s\n", count, qPrintable(message));
    std::fprintf(
        out,
        "lost %d (%d applications, %d changes of days, %d medication approvals, %d audits, "
        "%d operation approvals), duplicated %d, double winners %d, written though "
        "refused %d, unclear errors %lld\n",
        m_lost, m_lostOf[0], m_lostOf[1], m_lostOf[2], m_lostOf[3], m_lostOf[4], m_duplicated,
        m_doubleWinners, m_phantoms, static_cast<long long>(m_unclear.size()));
    // Only the first five unclear errors are shown; the count above covers all of them.
    for (const QString& e : m_unclear.mid(0, 5))
        std::fprintf(out, "  %s\n", qPrintable(e));
    std::fprintf(out, "save ms: median %.1f, p95 %.1f, p99 %.1f, max %.1f; over 200 ms: %lld\n",
                 percentile(m_times, 0.5), percentile(m_times, 0.95), percentile(m_times, 0.99),
                 percentile(m_times, 1.0),
                 static_cast<long long>(std::count_if(m_times.begin(), m_times.end(),
                                                      [](double ms) { return ms > 200; })));
    const char* names[kSaveKinds] = {"apply", "change days", "approve medication", "audit",
                                     "approve operation"};
    const auto line = [out](const char* name, const std::vector<double>& times) {
        if (!times.empty())
            std::fprintf(out, "  %-18s %5zu saves, p50 %.1f, p95 %.1f\n", name, times.size(),
                         percentile(times, 0.5), percentile(times, 0.95));
    };
    line("went through", m_savedTimes);
    line("refused", m_refusedTimes);
    for (int k = 0; k < kSaveKinds; ++k)
        line(names[k], m_kindTimes[k]);
    std::fprintf(out, "write lock wait ms: median %.2f, p99 %.1f, max %.1f\n",
                 percentile(m_waits, 0.5), percentile(m_waits, 0.99), percentile(m_waits, 1.0));
    // Clear refusals never fail the run on their own; it passes only when every check count is
    // zero and no error was unclear.
    return m_lost == 0 && m_duplicated == 0 && m_doubleWinners == 0 && m_phantoms == 0 &&
           m_unclear.isEmpty();
}

} // namespace cv::bench
