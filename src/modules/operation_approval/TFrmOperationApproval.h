// Command 2, "围手术期审批管理": the operation applications of the user's
// department, pending or approved, for a range of dates; the items and
// additional operations of the clicked application; the approval dialog
// for the focused one; preview, print and design of its application form.
#pragma once

#include "ApprovalPrinting.h"

#include "ui/TCForm.h"

#include "platform/memtable/MemTable.h"

#include <optional>

class QDateEdit;
class QPushButton;
class QTabWidget;

namespace cv::widgets {
class BarImageCombo;
class DataGrid;
class TdxBarManager;
} // namespace cv::widgets

namespace cv::modules {

class TFrmOperationApproval : public ui::TCForm {
    Q_OBJECT
public:
    explicit TFrmOperationApproval(QWidget* parent = nullptr);
    ~TFrmOperationApproval() override;

    int PrintFormatId() const { return m_printFormatId; }

    // Event handlers, named as in the form description.
    void FormShow() override;
    void cxButton1Click();
    void cxButton2Click();
    void cxPageControl1Click(int tab);
    void cxGrid1DBTableView1CellClick();
    void dxBarButton7Click();
    void dxBarButton10Click();
    void dxBarButton11Click();
    void dxBarButton12Click();
    void Btn_CloseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();
    void buildToolbar();
    QWidget* buildQueryTabs();
    QWidget* buildQueryTab(const QString& name, QDateEdit*& from, QDateEdit*& to,
                           QPushButton*& query, const QString& buttonName, int firstDateNumber);
    void buildMainGrid();
    QWidget* buildDetails();
    void connectHandlers();

    void LoadApplications();
    void LoadApplicationItems(int applicationId);
    void LoadOperations(int applicationId);
    void LoadCategories();
    void PrintApplication(approval::PrintKind kind);
    // The focused application's row, when there is one with an id.
    bool hasFocusedApplication() const;
    void followFocusedApplication();

    MemTable& kbmOperationApproval = NewTable();
    MemTable& kbmAdditionalOperation = NewTable();
    MemTable& kbmOperationApply = NewTable();
    MemTable& kbmitem = NewTable();
    int m_printFormatId = 0;

    widgets::TdxBarManager* m_bars = nullptr;
    widgets::BarImageCombo* RecipeList = nullptr;
    QTabWidget* cxPageControl1 = nullptr;
    QDateEdit* cxDateEdit1 = nullptr;
    QDateEdit* cxDateEdit2 = nullptr;
    QDateEdit* cxDateEdit3 = nullptr;
    QDateEdit* cxDateEdit4 = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;
    QWidget* m_client = nullptr;
    widgets::DataGrid* cxGrid1DBTableView1 = nullptr;
    widgets::DataGrid* m_itemsGrid = nullptr;
    widgets::DataGrid* m_operationsGrid = nullptr;
    // Whose details the bottom grids show.
    struct DetailsOf {
        int application = 0;
        int mode = 0;
        friend bool operator==(const DetailsOf&, const DetailsOf&) = default;
    };
    std::optional<DetailsOf> m_detailsOf;
};

} // namespace cv::modules
