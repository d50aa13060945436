// The approval dialog ("审核"): one operation application's header, items
// ("手术申请单") and additional operations and anaesthesia ("附加手术及麻醉"),
// completed by the approver with the host's search window for staff,
// operations and departments, and confirmed in one call of the procedure
// CVOperationApproval. Opened modally by the operation approval list.
#pragma once

#include "data/SaveKey.h"
#include "services/TCVDataPicker.h"
#include "ui/TDForm.h"

#include "platform/memtable/MemTable.h"

#include <QVariant>

namespace cv::widgets {
class DataGrid;
class DBCheckBox;
class DBDateTimeEdit;
class DBTextEdit;
class TdxBarManager;
} // namespace cv::widgets

namespace cv::modules {

class TFrmFrmApproval : public ui::TDForm {
    Q_OBJECT
public:
    explicit TFrmFrmApproval(QWidget* parent = nullptr);
    ~TFrmFrmApproval() override;

    int ApplicationId() const { return m_applicationId; }
    void SetApplicationId(int id) { m_applicationId = id; }
    // The list's approval mode: 1 pending, 2 approved; any other leaves
    // every table closed.
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }

    // Event handlers, named as in the form description.
    void FormShow() override;
    void dxBarButton7Click();
    void Btn_CloseClick();
    void cxGridDBTableView1Column1PropertiesChange(const QVariant& value);
    void cxGridDBTableView1Column2PropertiesButtonClick();
    void cxGridDBTableView1Column2PropertiesEditValueChanged(const QVariant& value);
    void cxGridDBTableView2Column1PropertiesButtonClick();
    void cxGridDBTableView2Column1PropertiesEditValueChanged(const QVariant& value);
    void cxGridDBTableView2Column2PropertiesButtonClick();
    void cxGridDBTableView2Column2PropertiesEditValueChanged(const QVariant& value);
    void kbmAdditionalOperation1AfterInsert();
    void kbmOperationApply1AfterInsert();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    QWidget* buildHeader();
    QWidget* buildItems();
    QWidget* buildOperations();
    void connectHandlers();
    void connectGrid(widgets::DataGrid* grid);

    void LoadHeader();
    void LoadItems();
    void LoadOperations();
    void LoadCategories();
    bool searchFrom(widgets::DataGrid& grid, int search, const QString& text,
                    const services::TCVDataPicker::Values& secondValues = {});
    QString BuildApprovalXml();
    void deleteFocusedRow(widgets::DataGrid& grid);

    // While a search window is open, a value that its opening commits opens
    // no second one.
    bool m_searching = false;
    int m_applicationId = 0;
    int m_mode = 0;
    data::SaveKey m_saveKey; // kept for a resend of an unconfirmed approval
    MemTable& kbmApproval = NewTable();
    MemTable& kbmAdditionalOperation1 = NewTable();
    MemTable& kbmOperationApply1 = NewTable();
    MemTable& kbmitem = NewTable();

    widgets::TdxBarManager* m_bars = nullptr;
    QWidget* m_client = nullptr;
    widgets::DBDateTimeEdit* m_appliedAt = nullptr;
    widgets::DBCheckBox* m_urgent = nullptr;
    widgets::DBTextEdit* m_operation = nullptr;
    widgets::DBTextEdit* m_instruction = nullptr;
    widgets::DataGrid* cxGridDBTableView1 = nullptr;
    widgets::DataGrid* cxGridDBTableView2 = nullptr;
};

// Shows the approval dialog of one application modally and frees it when
// it has closed (also on error); answers its modal result.
int ShowApproval(int applicationId, int mode);

} // namespace cv::modules
