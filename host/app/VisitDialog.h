// The patient context of the reference host: the visits of the hospital
// database in a small dialog (patient, visit id, scope, department), filtered
// by the patient's name or pinyin initials. The chosen visit goes with the
// medication application command as its launch text.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace cv::host {

class HostDatabase;

struct Visit {
    int patientId = 0;
    QString patientName;
    QString pinyin;
    int visitId = 0;
    int scope = 0; // 1 门诊, 2 住院
    QString department;

    // "vaa01=…", "vaa07=…" and "acf01=…" lines, as the module reads them.
    QString launchText() const;
    // "王秀英（住院 就诊ID 1 普外科）".
    QString description() const;
    // 门诊 or 住院.
    QString scopeName() const;
};

// Every visit, newest patients last; throws cv::Exception when the query fails.
std::vector<Visit> loadVisits(HostDatabase& database);

class VisitDialog : public QDialog {
    Q_OBJECT
public:
    explicit VisitDialog(std::vector<Visit> visits, QWidget* parent = nullptr);

    // Shows the visits whose patient name contains the text or whose pinyin
    // initials start with it (case-insensitive); the first one is current.
    void setFilterText(const QString& text);
    int visibleCount() const;
    // The current visible visit, when there is one.
    std::optional<Visit> currentVisit() const;
    // Makes the n-th visible visit current.
    void setCurrentVisible(int n);

    QLineEdit* filterEdit() const { return m_filter; }
    QTableWidget* grid() const { return m_grid; }

protected:
    // Up and Down in the filter box move through the visits.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill();
    int currentVisibleIndex() const;
    void applyFilter();
    void updateStatus();

    std::vector<Visit> m_visits;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace cv::host
