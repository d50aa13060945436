// Editors bound to one field of a MemTable's current row, as data-aware edit
// controls are: they show the field's value whenever the row, the value or
// the table changes, and a change by the user puts the row into edit state
// and stores the new value there (the row is posted when the table posts
// it, e.g. when it is left). Errors of the table come out as dataError()
// instead of escaping into Qt's event loop.
//
// The bound table must outlive the editor.
#pragma once

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QObject>
#include <QVariant>

#include <functional>

namespace cv {
class MemTable;
}

namespace cv::widgets {

class FieldLink : public QObject {
    Q_OBJECT
public:
    // show puts a value (null for none) into the editor.
    FieldLink(QWidget* editor, std::function<void(const QVariant&)> show);
    ~FieldLink() override;

    void setField(MemTable& table, const QString& field);
    MemTable* table() const { return m_table; }
    const QString& field() const { return m_field; }
    // The field's value in the current row; null when there is no row or field.
    QVariant value() const;
    // Stores the user's value in the current row; false when the table refused.
    bool write(const QVariant& value);
    void refresh();

signals:
    void dataError(const QString& message);

private:
    void detach();

    QWidget* m_editor;
    std::function<void(const QVariant&)> m_show;
    MemTable* m_table = nullptr;
    QString m_field;
    int m_listener = 0;
    bool m_writing = false;
};

class DBTextEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBTextEdit(QWidget* parent = nullptr);
    FieldLink& link() { return m_link; }

private:
    FieldLink m_link;
};

// Ticked when the field holds the checked value; a null value shows cleared.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& caption, QWidget* parent = nullptr);
    FieldLink& link() { return m_link; }
    void setValues(const QVariant& checked, const QVariant& unchecked);

private:
    FieldLink m_link;
    QVariant m_checked = 1;
    QVariant m_unchecked = 0;
};

// A date-and-time edit; a null value shows empty.
class DBDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DBDateTimeEdit(QWidget* parent = nullptr);
    FieldLink& link() { return m_link; }

private:
    FieldLink m_link;
    bool m_showing = false;
};

} // namespace cv::widgets
