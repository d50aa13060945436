/*
 * Carries out the form package's connection and appearance requests on the shared data module or
 * appearance object, returning at once when that object does not exist. Connection changes end by
 * copying ADOConnection1's command time-out to queDataSet1, queDataSet2 and queCommand, because
 * those standing queries keep a time-out of their own.
 */
#include "CorePackageServices.h"

#include "data/TCoreDM.h"
#include "ui/appearance/CoreAppearance.h"

#include "platform/abi/Exception.h"

namespace cv::library {

using data::CoreDM;
using data::TCoreDM;

namespace {

// The standing queries run with the connection's time-out.
void copyTimeoutToQueries(TCoreDM& dm)
{
    const int timeout = dm.ADOConnection1().commandTimeout();
    for (db::Query* query : {&dm.queDataSet1(), &dm.queDataSet2(), &dm.queCommand()})
        query->setCommandTimeout(timeout);
}

} // namespace

void CorePackageServices::UseHostConnection(corvelian::ICVUnknown* connectionObject)
{
    TCoreDM* dm = CoreDM();
    if (!dm)
        return;
    // The module's execution handlers come off before the host's connection object is attached,
    // because the host logs its own statements on it.
    dm->RemoveExecutionHandlers();
    dm->AttachConnection(connectionObject);
    // Runs after attaching, so the queries take the time-out of the host's connection object.
    copyTimeoutToQueries(*dm);
}

void CorePackageServices::ConfigureConnection(const QString& connectionString, int timeoutSeconds)
{
    TCoreDM* dm = CoreDM();
    if (!dm)
        return;
    dm->ADOConnection1().setConnectionString(connectionString);
    // The connection gets the time-out first; copying it afterwards keeps the standing queries
    // equal to it.
    dm->ADOConnection1().setCommandTimeout(timeoutSeconds);
    copyTimeoutToQueries(*dm);
}

void CorePackageServices::ApplyDateTimeFormats()
{
    if (ui::CoreAppearance* appearance = ui::SharedAppearance())
        appearance->ApplyDateTimeFormats();
}

void CorePackageServices::ApplyEditorFont(const shell::EditorFont& font)
{
    if (ui::CoreAppearance* appearance = ui::SharedAppearance())
        appearance->ApplyEditorFont(font);
}

void CorePackageServices::SetEditButtonStyle(int lookAndFeel)
{
    if (ui::CoreAppearance* appearance = ui::SharedAppearance())
        appearance->SetEditButtonStyle(lookAndFeel);
}

void CorePackageServices::Reconnect()
{
    TCoreDM* dm = CoreDM();
    if (!dm)
        return;
    // Closing first makes open start a new session even when the connection was still open.
    dm->ADOConnection1().close();
    try {
        dm->ADOConnection1().open();
    } catch (const Exception&) {
        // The next statement reconnects or reports the failure itself.
    }
}

void CorePackageServices::DetachConnection()
{
    // Detaching closes the connection; one of the module's own stays open.
    TCoreDM* dm = CoreDM();
    // Detach is only called while the connection is attached.
    if (dm && dm->ADOConnection1().isAttached())
        dm->ADOConnection1().detach();
}

} // namespace cv::library
