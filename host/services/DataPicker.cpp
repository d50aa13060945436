/*
 * Implements the common search window service. It hands out its two parameter lists and the picked
 * record as interface pointers, and it stores the numbered settings. On Show, it loads the
 * numbered search definition and runs it in a modal SearchDialog. Each Show first records the
 * request in the shared context and replaces the picked record with an empty one. The search's
 * :SearchText, :Value1 and :Value2 are bound from the dialog's text and the first value of each
 * list. A record carrying columns and values is kept only when the user accepts a current row.
 */
#include "DataPicker.h"

#include "BoundQuery.h"
#include "SearchDialog.h"

#include "host/ModalWindow.h"

#include "platform/abi/Boundary.h"

#include <QApplication>

namespace cv::host {

using namespace corvelian;

namespace {

// The caller receives its own added reference through `out`; a null object hands out null without
// AddRef.
template <class I> void handOut(const ComPtr<I>& object, I** out)
{
    *out = object.get();
    if (*out)
        (*out)->AddRef();
}

} // namespace

// All three objects start empty, and m_record is replaced by every Show.
DataPicker::DataPicker(std::shared_ptr<ServiceContext> context)
    : HostObject(context->faults), m_context(std::move(context)),
      m_first(new ValueList(m_context->faults)), m_second(new ValueList(m_context->faults)),
      m_record(new PickedRecord(m_context->faults))
{
}

CvStatus CV_CALL DataPicker::GetRecord(ICVDataRecord** record)
{
    return call([&] {
        requirePointer(record);
        // This returns the record current at call time. A later Show swaps m_record, so a caller
        // still holding the old pointer keeps the old record.
        handOut<ICVDataRecord>(ComPtr<ICVDataRecord>(m_record.get()), record);
    });
}

CvStatus CV_CALL DataPicker::GetFirstValues(ICVParams** values)
{
    return call([&] {
        requirePointer(values);
        handOut<ICVParams>(ComPtr<ICVParams>(m_first.get()), values);
    });
}

CvStatus CV_CALL DataPicker::GetSecondValues(ICVParams** values)
{
    return call([&] {
        requirePointer(values);
        handOut<ICVParams>(ComPtr<ICVParams>(m_second.get()), values);
    });
}

CvStatus CV_CALL DataPicker::SetSetting(std::int32_t number, const char16_t* text)
{
    return call([&] { m_settings.insert(number, fromWideZ(text)); });
}

CvStatus CV_CALL DataPicker::Show(CvHandle owner, std::int32_t script, std::int32_t,
                                  const char16_t* text, CvWordBool* picked)
{
    return call([&] {
        // The result is cleared first, so if runSearch throws, the caller's variable still reads
        // "not picked".
        requirePointer(picked);
        *picked = 0;
        *picked = runSearch(owner, script, fromWideZ(text)) ? CV_TRUE : CvWordBool(0);
    });
}

// A cancelled search leaves no picked record, so a stale pick is never read.
bool DataPicker::runSearch(CvHandle owner, int script, const QString& text)
{
    m_lastScript = script;
    // The list values are captured before the dialog runs, so they reflect what the caller set up
    // for this search.
    m_context->lastSearch = {script, text, m_first->values(), m_second->values()};
    // The record is reset before the definition is loaded, so a failed load or a cancel leaves an
    // empty record.
    m_record = ComPtr<PickedRecord>(new PickedRecord(m_context->faults));
    const SearchDefinition definition = SearchDefinition::load(*m_context->database, script);
    // Only the first value of each list is ever bound.
    const QVariant value1 = m_first->first();
    const QVariant value2 = m_second->first();
    // The runner captures copies of what it needs, so the dialog can call it repeatedly with each
    // new search text and row cap.
    auto runner = [db = m_context->database, body = definition.body, value1,
                   value2](const QString& searchText, int maxRows) {
        // Names match without regard to case, so :searchtext gets the typed text. Any other name
        // binds a null QVariant, which is NULL.
        const auto bind = [&](const QString& name) -> QVariant {
            if (name.compare(QLatin1String("SearchText"), Qt::CaseInsensitive) == 0)
                return searchText;
            if (name.compare(QLatin1String("Value1"), Qt::CaseInsensitive) == 0)
                return value1;
            if (name.compare(QLatin1String("Value2"), Qt::CaseInsensitive) == 0)
                return value2;
            return {};
        };
        return runBoundQuery(*db, body, bind, maxRows);
    };
    // If no widget matches the owner handle, the dialog has no parent.
    ModalWindow<SearchDialog> dialog(definition, runner, QWidget::find(WId(owner)));
    dialog->setSearchText(text);
    // An error the dialog reports after receiving the text is thrown before the window is shown.
    if (!dialog->errorText().isEmpty())
        throw Exception(dialog->errorText());
    // The owner is the module's window: it may go while the search is open.
    if (dialog.exec([this](SearchDialog& shown) { return choose(shown); }) != QDialog::Accepted ||
        dialog->currentRow() < 0)
        return false;
    // The record is built from the dialog's columns and the current row's values at the moment of
    // acceptance. An accepted dialog with no current row still returns false.
    m_record = ComPtr<PickedRecord>(
        new PickedRecord(dialog->columns(), dialog->currentValues(), m_context->faults));
    return true;
}

int DataPicker::choose(SearchDialog& dialog)
{
    // A chooser set in the context replaces the user's modal loop and decides the dialog's result.
    if (m_context->searchChooser)
        return m_context->searchChooser(dialog);
    // Without a QApplication, for example when only a core application exists, no widget can be
    // shown, so the search fails instead.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("没有图形界面，无法显示公共检索窗口."));
    return dialog.exec();
}

} // namespace cv::host
