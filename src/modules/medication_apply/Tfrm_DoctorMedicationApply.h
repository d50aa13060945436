// Command 1: doctors apply for the use of a drug for a patient's visit;
// approvers grant the applications. One editable grid over the application
// list, saved as a whole through the stored procedure. The window holds the
// layout and short handlers; the rules are in MedicationApplyRules, the
// database work in MedicationApplyStore.
#pragma once

#include "MedicationApplyRules.h"

#include "data/SaveKey.h"

#include "platform/memtable/MemTable.h"
#include "platform/widgets/ImageList.h"
#include "ui/TCForm.h"

#include <QList>
#include <QVariant>

class QAction;
class QVBoxLayout;

namespace cv::widgets {
class DataGrid;
class GridNavigator;
class TdxBarManager;
} // namespace cv::widgets

namespace cv::modules {

class Tfrm_DoctorMedicationApply : public ui::TCForm {
    Q_OBJECT
public:
    explicit Tfrm_DoctorMedicationApply(QWidget* parent = nullptr);
    ~Tfrm_DoctorMedicationApply() override;

    // The launch parameters: patient, visit, scope and the mode.
    void SetCommandText(const QString& text) override;
    const medication::LaunchParameters& Launch() const { return m_launch; }

    MemTable& kbmDoctorMedicationApply() { return m_applications; }
    MemTable& kbmfindname() { return m_patients; }
    widgets::DataGrid* cxGrid1DBTableView1() const { return m_grid; }
    widgets::GridNavigator* Navigator() const { return m_navigator; }
    widgets::TdxBarManager* dxBarManager1() const { return m_bars; }
    QAction* Action_Approval() const { return m_actionApproval; }

public slots:
    void btn_SaveClick();
    void dxBarButton4Click();
    void dxBarButton5Click();
    void dxBarButton7Click();
    void Btn_CloseClick();

protected:
    // The privilege of the command decides whether the window may open.
    void CommandIdChanged() override;
    // Reloads the patients and the mode's list, after asking when the list
    // holds unsaved rows ("no" keeps them and shows them as they are).
    void FormShow() override;

private:
    void buildToolbar(QVBoxLayout* layout);
    void buildGrid(QVBoxLayout* layout);
    void buildActions();
    void connectHandlers();
    void FormCreate();

    void kbmDoctorMedicationApplyAfterInsert();
    void kbmDoctorMedicationApplyAfterScroll();
    void cxGrid1DBTableView1Column16PropertiesChange();
    void cxGrid1DBTableView1Column4PropertiesButtonClick();
    void cxGrid1DBTableView1Column4PropertiesEditValueChanged(const QVariant& value);
    void cxGrid1DBTableView1Column20PropertiesEditValueChanged();

    void LoadApplications(int script);
    void searchDrug(const QString& text);
    void applyEditability();
    medication::Mode shownMode() const;

    MemTable& m_applications = NewTable(); // kbmDoctorMedicationApply
    MemTable& m_patients = NewTable();     // kbmfindname
    widgets::ImageList m_images16{16, 16};
    widgets::ImageList m_images24{24, 24};
    widgets::TdxBarManager* m_bars = nullptr;
    widgets::DataGrid* m_grid = nullptr;
    widgets::GridNavigator* m_navigator = nullptr;
    QAction* m_actionApproval = nullptr;
    QList<QAction*> m_actions; // ActionList1

    medication::LaunchParameters m_launch;
    int m_listScript = 0;     // the list on show, reloaded after a save
    data::SaveKey m_saveKey;  // kept for a resend of an unconfirmed save
    QVariant m_confirmedDrug; // BBY05 of the current row before any typing
    bool m_searchingDrug = false;
    bool m_mayApprove = false; // the user holds Action_Approval
};

} // namespace cv::modules
