/*
 * Ties editor widgets to one MemTable field through a FieldLink. The link listens for table
 * changes and calls the editor's show function, and it writes the user's input back into the
 * current row. The m_writing flag silences the listener while the link's own write runs, so the
 * editor is not reset while the user types. DBDateTimeEdit's m_showing flag works the other way
 * and keeps a value being shown from being written back. Table exceptions are caught in write and
 * turned into dataError after the editor is refreshed to the table's value.
 */
#include "DBEditors.h"

#include "platform/abi/Exception.h"
#include "platform/memtable/MemTable.h"

#include <QScopedValueRollback>

namespace cv::widgets {

// ---------------------------------------------------------------- FieldLink

FieldLink::FieldLink(QWidget* editor, std::function<void(const QVariant&)> show)
    : m_editor(editor), m_show(std::move(show))
{
}

FieldLink::~FieldLink()
{
    detach();
}

void FieldLink::detach()
{
    // After detach m_table is null, so a second detach, for example from the destructor after
    // setField, does nothing.
    if (m_table)
        m_table->removeChangeListener(m_listener);
    m_table = nullptr;
}

void FieldLink::setField(MemTable& table, const QString& field)
{
    detach();
    m_table = &table;
    m_field = field;
    // The listener captures this; the destructor's detach removes it, so the table never calls
    // into a destroyed link.
    m_listener = table.addChangeListener([this](const MemTable::DataChange&) {
        if (!m_writing)
            refresh();
    });
    refresh();
}

QVariant FieldLink::value() const
{
    if (!m_table || !m_table->active())
        return {};
    // Insert state counts as being on a row whatever recNo reports, so a new, unposted row still
    // shows its values.
    const bool onRow = m_table->recNo() > 0 || m_table->state() == MemTable::State::Insert;
    const int field = m_table->fieldIndex(m_field);
    return onRow && field >= 0 ? m_table->value(field) : QVariant();
}

void FieldLink::refresh()
{
    // A missing field or an inactive table disables the editor, and value() then shows null.
    const bool usable = m_table && m_table->active() && m_table->fieldIndex(m_field) >= 0;
    m_editor->setEnabled(usable);
    m_show(value());
}

bool FieldLink::write(const QVariant& value)
{
    if (!m_table)
        return false;
    QString error;
    {
        // The rollback clears m_writing when the block exits, whether by the return or through a
        // catch.
        QScopedValueRollback writing(m_writing, true);
        try {
            const int field = m_table->fieldIndexOrThrow(m_field);
            if (m_table->state() == MemTable::State::Browse)
                m_table->edit();
            m_table->setValue(field, value);
            return true;
        } catch (const Exception& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    refresh(); // the editor shows what the table kept
    emit dataError(error);
    return false;
}

// ---------------------------------------------------------------- editors

DBTextEdit::DBTextEdit(QWidget* parent)
    : QLineEdit(parent), m_link(this, [this](const QVariant& v) {
          // Only changed text is set, so the user's own edit, echoed back by refresh, does not
          // replace the line's contents.
          if (text() != v.toString())
              setText(v.toString());
      })
{
    // textEdited fires only for the user's edits and not for setText, so showing a value never
    // writes it back.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_link.write(text); });
}

DBCheckBox::DBCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), m_link(this, [this](const QVariant& v) {
          // The values are compared as strings, so a field holding 1 matches a checked value of
          // "1"; null always shows cleared.
          setChecked(!v.isNull() && v.toString() == m_checked.toString());
      })
{
    // clicked fires only for the user, not for setChecked in the show function, so a shown value
    // is not written back.
    connect(this, &QCheckBox::clicked, this,
            [this](bool on) { m_link.write(on ? m_checked : m_unchecked); });
}

void DBCheckBox::setValues(const QVariant& checked, const QVariant& unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    // Re-showing the current value applies the new pair at once; for example, a field holding "Y"
    // ticks after setValues("Y", "N").
    m_link.refresh();
}

DBDateTimeEdit::DBDateTimeEdit(QWidget* parent)
    : QDateTimeEdit(parent), m_link(this, [this](const QVariant& v) {
          QScopedValueRollback showing(m_showing, true);
          const QDateTime value = v.toDateTime();
          // A null or invalid value is shown as the minimum, which the special value text displays
          // as blank.
          setDateTime(value.isValid() ? value : minimumDateTime());
      })
{
    // The minimum stands for "no value" and shows empty.
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    setCalendarPopup(true);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& value) {
        if (!m_showing)
            m_link.write(value == minimumDateTime() ? QVariant() : QVariant(value));
    });
}

} // namespace cv::widgets
