// Command 3, "药师处方审核管理": pharmacists run audit reports chosen from a
// tree, look at each prescription's lines and diagnoses, tick prescriptions,
// give reasons, approve or reject the ticked ones in one call, preview the
// focused prescription on the right, and preview, print or design the list.
// The list refreshes itself every five minutes without losing unsaved work.
//
// The window holds the layout and short handlers named as in its form
// description; the work is done by the functions beside it.
#pragma once

#include "AuditMarks.h"
#include "AuditStore.h"

#include "data/SaveKey.h"
#include "ui/TCForm.h"

#include "platform/memtable/MemTable.h"
#include "platform/widgets/ImageList.h"

#include <QPoint>
#include <QString>

class QFrame;
class QMenu;
class QTabWidget;
class QTimer;

namespace cv::services {
class TCVEmbReportPreview;
}
namespace cv::widgets {
class BarImageCombo;
class DataGrid;
class DataTree;
class TdxBarManager;
} // namespace cv::widgets

namespace cv::modules {

namespace rx_audit {
class AuditRefreshTimer;
class ColumnValueFilter;
class PreviewSplitter;
} // namespace rx_audit

class TfrmDoctorRxAudit : public ui::TCForm {
    Q_OBJECT
public:
    explicit TfrmDoctorRxAudit(QWidget* parent = nullptr);
    ~TfrmDoctorRxAudit() override;

    // A non-empty text opens the list of "CV.DocMedApply.Q.001" in place of
    // the report tree.
    void SetCommandText(const QString& text) override;

    MemTable& kbmReportList() { return m_kbmReportList; }
    MemTable& kbm_G0() { return m_kbm_G0; }
    MemTable& kbm_G1() { return m_kbm_G1; }
    MemTable& kbm_G2() { return m_kbm_G2; }
    const QString& PrintReportCode() const { return m_printReportCode; }
    int PrintFormatId() const { return m_printFormatId; }
    services::TCVEmbReportPreview* EmbeddedPreview() const { return m_preview; }

public slots:
    void Action_ApprovalExecute();
    void Action_DisapprovalExecute();
    void Action_CloseExecute();
    void btn14Click();
    void tvReportListDblClick();
    void tmrRefreshTimer();
    void Grid1DBTableView1CellClick(int row, int column, Qt::MouseButton button);
    void Grid1DBTableView1ColumnHeaderClick(int column, const QPoint& pos);
    void col_GridGrid1DBTableView1Column15PropertiesButtonClick();
    void btn5Click();
    void btn6Click();
    void RepList1Change();
    void splPreviewAfterOpen();

protected:
    void FirstShow() override;

private:
    void buildToolbar();
    QWidget* buildClient();
    void buildListGrid();
    QTabWidget* buildDetailTabs();
    void connectHandlers();

    void LoadReportList();
    // The pharmacist's refresh: the report chosen in the tree, whose
    // parameters the host may ask for again (the command list while the tree
    // is hidden). keepMarks: put unsaved ticks and reasons back on the rows
    // still listed.
    void RefreshList(bool keepMarks);
    // The same list again, with the answers its report was run with (the
    // timer, after an audit).
    void reloadList(bool keepMarks);
    void CheckAll(bool checked);
    // Rows the grid shows (its filter drop-down may hide some).
    bool rowShown(int row) const;
    // The header's tick box shows whether every shown row is ticked.
    void syncCheckGlyph();
    // Lines, diagnoses and preview follow the list's current row, however it
    // moved; they are cleared when there is none.
    void requestFollow();
    void followCurrentRow();
    void showCurrentPrescription();
    void previewCurrentRow();
    QString currentPrescription() const;
    void audit(int operation);
    void LoadPreview(int prescriptionId, int kind);
    void PrintList(int kind);
    void printSetUp();
    // The user is in the middle of something the timer must not disturb.
    bool userBusy() const;
    // Stops what runs on its own and refers to the form (the form's end, or
    // its failed start).
    void releaseBindings();

    MemTable& m_kbmReportList = NewTable();
    MemTable& m_kbm_G0 = NewTable();
    MemTable& m_kbm_G1 = NewTable();
    MemTable& m_kbm_G2 = NewTable();
    data::SaveKey m_saveKey; // kept for a resend of an unconfirmed audit
    rx_audit::AuditMarks m_marks;
    widgets::ImageList m_glyphImages{12, 12};
    QString m_printReportCode;
    int m_printFormatId = 0;

    widgets::TdxBarManager* m_bars = nullptr;
    widgets::BarImageCombo* RepList1 = nullptr;
    QMenu* m_popup = nullptr;
    QWidget* m_client = nullptr;
    widgets::DataTree* tvReportList = nullptr;
    widgets::DataGrid* Grid1DBTableView1 = nullptr;
    widgets::DataGrid* cxGrid2DBTableView1 = nullptr;
    widgets::DataGrid* cxGrid3DBTableView1 = nullptr;
    rx_audit::ColumnValueFilter* m_doctorFilter = nullptr;
    rx_audit::PreviewSplitter* splPreview = nullptr;
    QFrame* pnlPreviewClinical = nullptr;
    services::TCVEmbReportPreview* m_preview = nullptr;
    QTimer* tmrRefresh = nullptr;
    rx_audit::AuditRefreshTimer* m_refresh = nullptr;
    int m_checkColumnTag = 0;
    int m_listListener = 0;
    rx_audit::ListSource m_source; // where the list shown came from
    QString m_shownPrescription;   // whose lines and diagnoses are shown
    bool m_followPending = false;
};

} // namespace cv::modules
