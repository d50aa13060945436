/*
 * Plays one terminal. reload fills m_rows with the role's list as its demo user sees it. next
 * turns the row picked for save i into a document for one of the module's save procedures. send
 * runs that document on the terminal's own connection, and work logs each answer as one
 * tab-separated line and then reloads. m_rows is the only state the loading and the building
 * share, so each document is built from the list as it stood after the previous answer.
 */
#include "Terminal.h"

#include "platform/abi/Exception.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteBusyWait.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace cv::bench {

namespace {

// How many of the list's first rows the terminals of one kind pick from:
// few, so that they meet on the same rows.
constexpr std::size_t kRaceWidth = 3;

// A string longer than 19 characters with a space at position 10 is taken as a time with
// fractions: "2030-01-01 08:00:00.123" becomes "2030-01-01 08:00:00".
QString text(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString s = value.toString();
    if (s.size() > 19 && s[10] == u' ')
        s.truncate(19); // a time read with its milliseconds
    return s;
}

// An "Ie" element with the non-null values, as the module's document writer
// leaves null fields out; setting a name again replaces its value.
class Element {
public:
    // A repeated name drops the old attribute first, so the new value moves to the end; a null
    // value only removes it.
    Element& set(const char* name, const QVariant& value)
    {
        const QLatin1String key(name);
        const auto same = [key](const auto& a) { return a.first == key; };
        m_attributes.erase(std::remove_if(m_attributes.begin(), m_attributes.end(), same),
                           m_attributes.end());
        if (!value.isNull())
            m_attributes.emplace_back(key, text(value));
        return *this;
    }
    QString xml() const
    {
        QString xml = QStringLiteral("<Ie");
        for (const auto& [name, value] : m_attributes)
            xml += QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
        return xml + QStringLiteral("/>");
    }

private:
    std::vector<std::pair<QString, QString>> m_attributes;
};

QString document(const QString& key, const QString& body)
{
    return QStringLiteral("<Root SaveKey=\"%1\">%2</Root>").arg(key, body);
}

const QString kMedication = QStringLiteral("Exec CVDoctorMedicationApply :XML");

// The columns of an application a save carries back as loaded.
const QString kApplicationColumns =
    QStringLiteral("VDZ01, RowVersion, ACF01, VAA01, VAA07, BBY01, VDZ09, VDZ16, VDZ18, VDZ19");

// The indices follow kApplicationColumns, which both application lists select, so the loaded
// RowVersion goes back with the save.
Element loadedApplication(const std::vector<QVariant>& r)
{
    Element e;
    e.set("VDZ01", r[0]).set("RowVersion", r[1]).set("ACF01", r[2]).set("VAA01", r[3]);
    e.set("VAA07", r[4]).set("BBY01", r[5]).set("VDZ09", r[6]).set("VDZ16", r[7]);
    e.set("VDZ18", r[8]).set("VDZ19", r[9]);
    return e;
}

} // namespace

// The connection opens here, so a failing login throws out of the constructor.
Terminal::Terminal(const LoadDatabase& database, Role role, int login, int number, QString run)
    : m_database(database), m_role(role), m_login(login), m_number(number), m_run(std::move(run)),
      m_connection(database.connect(login))
{
}

void Terminal::reload()
{
    const QString me = QString::number(m_login);
    QString sql;
    switch (m_role) {
    case Role::Doctor:
        // Doctors list only their own pending applications of this run, newest first and
        // unlimited; changeDays narrows them to the first three.
        sql = QStringLiteral("SELECT %1 FROM VDZ1 WHERE BCE01 = %2 AND VDZ17 = 0 "
                             "AND VDZ16 LIKE '%3%' ORDER BY VDZ01 DESC")
                  .arg(kApplicationColumns, me, remark(QStringLiteral("load-%1-").arg(m_run)));
        break;
    case Role::MedicationApprover:
        // Others' applications come pending first, then newest first, at most kRaceWidth, so
        // decided ones fill the list when fewer are pending; the second arg fills %3, the one
        // placeholder left.
        sql = QStringLiteral("SELECT %1 FROM VDZ1 WHERE BCE01 <> %2 "
                             "ORDER BY CASE WHEN VDZ17 = 0 THEN 0 ELSE 1 END, VDZ01 DESC LIMIT %3")
                  .arg(kApplicationColumns, me)
                  .arg(kRaceWidth);
        break;
    case Role::Pharmacist:
        // Prescriptions from every doctor, those with VFK12 0 first, then lowest number first.
        sql = QStringLiteral("SELECT VFK01, RowVersion FROM VFK1 "
                             "ORDER BY CASE WHEN VFK12 = 0 THEN 0 ELSE 1 END, VFK01 LIMIT %1")
                  .arg(kRaceWidth);
        break;
    case Role::OperationApprover:
        // Only rows whose BCE01A is not this login, with VAF10 1 ordered first.
        sql = QStringLiteral("SELECT VAF01, RowVersion, VAF14, VAF22, VAF35, VAA01, VAF06, VAF04, "
                             "BBX01 FROM VAF1 WHERE BDA01 = 'S' AND VAF01A IS NULL "
                             "AND VAF22 IS NOT NULL AND (BCE01A IS NULL OR BCE01A <> %1) "
                             "ORDER BY CASE WHEN VAF10 = 1 THEN 0 ELSE 1 END, VAF01 LIMIT %2")
                  .arg(me)
                  .arg(kRaceWidth);
        break;
    }
    m_rows = selectRows(*m_connection, sql);
}

Terminal::Save Terminal::next(int i, const QString& key) const
{
    switch (m_role) {
    case Role::Doctor:
        // A doctor's every fifth save (i 4, 9, 14, …) changes days when the list has a row;
        // otherwise it adds an application.
        return i % 5 == 4 && !m_rows.empty() ? changeDays(i, key) : apply(i, key);
    case Role::MedicationApprover:
        return approveMedication(i, key);
    case Role::Pharmacist:
        return audit(i, key);
    case Role::OperationApprover:
        return approveOperation(i, key);
    }
    // An empty Save has no statement, which ends work.
    return {};
}

Terminal::Save Terminal::apply(int i, const QString& key) const
{
    Element e;
    e.set("RecordID", 1).set("VDZ17", 0).set("ACF01", 2).set("VAA01", 3).set("VAA07", 3);
    // Days run 1 to 14 with i, and the same number returns as the Save's value.
    e.set("BBY01", 4).set("BCE01", m_login).set("VDZ09", 1 + i % 14).set("VDZ18", 2);
    e.set("VDZ16", remark(key));
    return {SaveKind::Apply, kMedication,
            document(key, QStringLiteral("<VDZ1>%1</VDZ1>").arg(e.xml())), 0, 1 + i % 14};
}

// Days of 15 and more, which new applications never have, so that the
// tally can tell a change that was kept.
Terminal::Save Terminal::changeDays(int i, const QString& key) const
{
    // The index is i modulo at most three, among the newest own pending applications; next calls
    // this only with a non-empty list.
    const auto& row = m_rows[std::size_t(i) % std::min(kRaceWidth, m_rows.size())];
    // i 4 gives 19, i 9 gives 24.
    const int days = 15 + i % 14;
    Element e = loadedApplication(row);
    e.set("VDZ09", days).set("VDZ17", 0);
    return {SaveKind::ChangeDays, kMedication,
            document(key, QStringLiteral("<VDZ1>%1</VDZ1>").arg(e.xml())), row[0].toInt(), days};
}

Terminal::Save Terminal::approveMedication(int i, const QString& key) const
{
    if (m_rows.empty())
        return {};
    // Adding the terminal number sends terminals to different rows among the same few.
    const auto& row = m_rows[std::size_t(i + m_number) % m_rows.size()];
    Element e = loadedApplication(row);
    // BCE01A names this login, which SaveTally reads back as the winner.
    e.set("VDZ17", 1).set("BCE01A", m_login).set("VDZ12", QStringLiteral("2030-01-01 08:00:00"));
    e.set("VDZ13", QStringLiteral("2030-01-08 08:00:00")).set("VDZ14", 7).set("VDZ20", 7);
    return {SaveKind::ApproveMedication, kMedication,
            document(key, QStringLiteral("<VDZ1>%1</VDZ1>").arg(e.xml())), row[0].toInt(), 0};
}

Terminal::Save Terminal::audit(int i, const QString& key) const
{
    if (m_rows.empty())
        return {};
    const auto& row = m_rows[std::size_t(i + m_number) % m_rows.size()];
    Element e;
    e.set("VFK01", row[0]).set("RowVersion", row[1]).set("FCheck", 1);
    // Every fourth audit rejects, with a reason.
    if (i % 4 == 3)
        e.set("VFK13", QStringLiteral("剂量超出常规用量"));
    // The value is bound to :operate: 2 for a rejection, else 1.
    return {SaveKind::Audit,
            QStringLiteral("exec CvDocMedApply_VFK1_Edit :lxml,:operate,:lbce01,:lbce03"),
            document(key, QStringLiteral("<VFK1>%1</VFK1>").arg(e.xml())), row[0].toInt(),
            i % 4 == 3 ? 2 : 1};
}

Terminal::Save Terminal::approveOperation(int i, const QString& key) const
{
    if (m_rows.empty())
        return {};
    const auto& r = m_rows[std::size_t(i + m_number) % m_rows.size()];
    // The login travels in a Param element beside the VEI1 head, whose fields follow reload's
    // column order.
    Element param;
    param.set("UserID", m_login);
    Element head;
    head.set("VAF01", r[0]).set("RowVersion", r[1]).set("VAF14", r[2]).set("VAF22", r[3]);
    head.set("VAF35", r[4]).set("VAA01", r[5]).set("VAF06", r[6]).set("VAF04", r[7]);
    head.set("BBX01", r[8]);
    return {
        SaveKind::ApproveOperation, QStringLiteral("Exec CVOperationApproval :XML"),
        document(key,
                 QStringLiteral("<Param>%1</Param><VEI1>%2</VEI1>").arg(param.xml(), head.xml())),
        r[0].toInt(), 0};
}

// Runs the save; the error text, empty when it went through.
QString Terminal::send(const Save& save)
{
    db::Query query(m_connection.get());
    query.setSql(save.statement);
    // The audit procedure takes four parameters, with lbce03 left empty; every other save binds
    // its XML alone.
    if (save.kind == SaveKind::Audit) {
        query.parameter(u"lxml").setValue(save.xml);
        query.parameter(u"operate").setValue(save.value);
        query.parameter(u"lbce01").setValue(m_login);
        query.parameter(u"lbce03").setValue(QString());
    } else {
        query.parameter(u"XML").setValue(save.xml);
    }
    try {
        query.execSql();
        return {};
    } catch (const cv::Exception& e) {
        // Any error other than a statement error replaces the connection; a reconnect that fails
        // throws out of send.
        if (e.code() != db::kStatementError)
            m_connection = m_database.connect(m_login); // as the module reconnects
        // Collapsing whitespace keeps tabs and newlines out of the logged line.
        return e.message().simplified();
    }
}

void Terminal::work(int saves, QTextStream& out)
{
    reload();
    for (int i = 0; i < saves; ++i) {
        // Every tenth new application goes a second time with the same key.
        const bool resend = m_role == Role::Doctor && i % 10 == 7;
        // The resend reuses the previous index and so rebuilds the same document under the same
        // key: i 7 sends n 6 again, and since n is then always 6 mod 10, n mod 5 is 1 and the
        // resend is always an apply.
        const int n = resend ? i - 1 : i;
        const QString key = QStringLiteral("load-%1-%2-%3").arg(m_run).arg(m_number).arg(n);
        const Save save = next(n, key);
        if (save.statement.isEmpty())
            break;
        // The lock wait is taken once before the save and once after, so the logged figure covers
        // this save alone.
        db::takeLockWaitMs();
        QElapsedTimer timer;
        timer.start();
        const QString error = send(save);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The fields come in the order SaveTally::add reads them, and only days changes log their
        // days.
        out << int(save.kind) << '\t' << m_login << '\t' << save.target << '\t' << key << '\t' << ms
            << '\t' << (resend ? 1 : 0) << '\t'
            << (save.kind == SaveKind::ChangeDays ? save.value : 0) << '\t' << db::takeLockWaitMs()
            << '\t' << error << '\n';
        // Reloading after every answer, saved or refused, picks up the new row versions.
        reload();
    }
}

} // namespace cv::bench
