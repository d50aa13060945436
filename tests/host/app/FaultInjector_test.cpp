// The host's fault injector as the runtime wires it: every operation of every
// object a module can reach counts one call, the n-th fails with a failing
// status (0 for plain operations) and a last error naming it, and a rule
// fails calls by operation and detail.
#include "host/app/HostRuntime.h"

#include "platform/abi/Variant.h"
#include "platform/abi/WideString.h"

#include <corvelian/Protocol.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace cv;
using namespace cv::host;
using namespace corvelian;

namespace {

// Each test gets a fresh host runtime whose demo database and log live in a temporary directory
// removed with the fixture. The system library is then fetched and narrowed to ICVLibrary3.
class FaultInjectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostOptions options;
        options.demoPath = dir.filePath(QStringLiteral("demo.db"));
        options.logFile = dir.filePath(QStringLiteral("host.log"));
        runtime = std::make_unique<HostRuntime>(options);
        app = runtime->host().application();
        ComPtr<ICVUnknown> object;
        WideString error;
        // Neither the status nor the error text is checked here; each test starts with
        // ASSERT_TRUE(library) instead.
        app->GetSystemLibrary(object.put(), 0, error.put());
        library = object.as<ICVLibrary3>();
    }

    // The injector lives in the host's shared state, so what is set on it reaches every object the
    // runtime hands out.
    FaultInjector& faults() { return *runtime->host().state().faults; }

    // Finds a package by interface name or by package name, asks it for an object and narrows that
    // to I. If any step fails, the ComPtr is null, which the caller checks.
    template <class I> ComPtr<I> service(const char16_t* name, bool byInterface)
    {
        ComPtr<ICVExtention> package;
        WideString error;
        if (byInterface)
            app->FindInterfacePackage(name, error.put(), package.put());
        else
            app->GetPackage(name, error.put(), package.put());
        ComPtr<ICVUnknown> object;
        std::int32_t result = 0;
        if (package)
            package->CreateObject(object.put(), 0, nullptr, &result);
        return object.as<I>();
    }

    QTemporaryDir dir;
    std::unique_ptr<HostRuntime> runtime;
    ComPtr<ICvApplication> app;
    ComPtr<ICVLibrary3> library;
};

TEST_F(FaultInjectorTest, EveryHostObjectCountsItsCallsAndFailsTheOneChosen)
{
    ASSERT_TRUE(library);
    ComPtr<ICVQueryTable> table;
    ASSERT_EQ(library->CreateQueryTable(table.put()), CV_OK);
    ASSERT_EQ(table->SetSQL(u"SELECT 1 AS A"), CV_OK);
    ComPtr<ICVXMLDocument> document;
    ASSERT_EQ(library->CreateXMLDocument(document.put()), CV_OK);
    ASSERT_EQ(document->NewDocument(u"Root"), CV_OK);
    ComPtr<TCVXMLNode> root;
    ASSERT_EQ(document->GetRootElement(root.put()), CV_OK);
    ComPtr<ICVUnknown> unknown;
    ASSERT_EQ(library->GetConnectionObject(unknown.put()), CV_OK);
    const ComPtr<ICVConnection> connection = unknown.as<ICVConnection>();
    ASSERT_EQ(library->GetResourceModule(unknown.put()), CV_OK);
    const ComPtr<ICVResourceModule> resources = unknown.as<ICVResourceModule>();
    ComPtr<ICVExtention> system;
    WideString error;
    ASSERT_EQ(app->GetPackage(u"CV.System", error.put(), system.put()), CV_OK);
    const auto picker = service<ICVDataPicker>(u"ICVDataPicker", true);
    const auto print = service<ICVPrint2>(u"Cv.Print", false);
    const auto privileges = service<ICVPrivileges>(u"ICVPrivileges", true);
    const auto preview = service<ICVPrintPreview>(u"ICVPrintPreview", true);
    ASSERT_TRUE(connection && resources && system && picker && print && privileges && preview);
    ComPtr<ICVParams> values;
    ASSERT_EQ(picker->GetFirstValues(values.put()), CV_OK);
    ComPtr<ICVDataRecord> record;
    ASSERT_EQ(picker->GetRecord(record.put()), CV_OK);
    ComPtr<ICVField> field;
    // The table is opened once so that FieldByName has a field to return.
    ASSERT_EQ(table->Open(), CV_OK);
    ASSERT_EQ(table->FieldByName(u"A", field.put()), CV_OK);
    // The GetSetting case reads this entry, so it succeeds when no fault is set.
    runtime->host().config().settings.insert(QStringLiteral("Test.Setting"), QStringLiteral("1"));

    // call is the name the injector must report as failed, and succeeds returns true when the call
    // went through.
    struct Case {
        const char* call;
        std::function<bool()> succeeds;
    };
    WideString text;
    ICvUserInfo user{};
    const Case cases[] = {
        {"HostApplication::GetUserInfo",
         [&] {
             // The user info carries an allocated name, which is freed and reset after every call
             // so that repeated calls hold nothing.
             const bool ok = app->GetUserInfo(&user) == CV_OK;
             CvFreeString(user.UserName);
             user = {};
             return ok;
         }},
        {"SystemLibrary::GetScript", [&] { return library->GetScript(86, text.put()) == CV_OK; }},
        {"SystemLibrary::GetSetting",
         [&] { return library->GetSetting(u"Test.Setting", text.put()) != 0; }},
        {"HostQueryTable::Open", [&] { return table->Open() == CV_OK; }},
        {"HostField::GetAsString", [&] { return field->GetAsString(text.put()) == CV_OK; }},
        {"XmlDocument::GetXML", [&] { return document->GetXML(text.put()) == CV_OK; }},
        {"XmlNode::SetAttribute", [&] { return root->SetAttribute(u"A", u"1") == CV_OK; }},
        {"HostConnectionObject::GetDriverName",
         [&] { return connection->GetDriverName(text.put()) == CV_OK; }},
        {"HostResourceModule::FindResource",
         [&] {
             std::uint32_t size = 0;
             // Any status other than CV_E_FAIL counts as success for this case.
             return resources->FindResource(u"x", u"ICON", nullptr, 0, &size) != CV_E_FAIL;
         }},
        {"SystemPackage::Execute",
         [&] {
             WideString request(QStringLiteral("##NoDialog=1"));
             std::int32_t result = 0;
             return system->Execute(23, 86, request.inOut(), &result) == CV_OK;
         }},
        {"DataPicker::SetSetting", [&] { return picker->SetSetting(7, u"1") == CV_OK; }},
        {"ValueList::SetCount", [&] { return values->SetCount(1) == CV_OK; }},
        {"PickedRecord::FindField",
         [&] {
             ComPtr<ICVField> found;
             return record->FindField(u"x", found.put()) == CV_OK;
         }},
        {"PrintProgram::Restart", [&] { return print->Restart() == CV_OK; }},
        {"HostPrivileges::IsDefined",
         [&] { return privileges->IsDefined(u"Action_Approval") != 0; }},
        {"ReportPreviewWindow::PreviewCommand",
         [&] { return preview->PreviewCommand(u".Clear") != 0; }},
    };
    // For each case, failCall(1) makes the next counted call fail, so the case must fail and
    // failed() must name it. failCall(0) then stops failing, and the same call must succeed and
    // count at least once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        faults().failCall(1);
        EXPECT_FALSE(c.succeeds());
        EXPECT_EQ(faults().failed(), QString::fromLatin1(c.call));
        faults().failCall(0);
        EXPECT_TRUE(c.succeeds());
        EXPECT_GE(faults().calls(), 1u);
    }

    // The failing object says why, as any failure of the host does.
    faults().failCall(1);
    // This Open is call 1 and fails.
    EXPECT_NE(table->Open(), CV_OK);
    faults().failCall(0);
    // The error is read after failCall(0), so GetLastError is not itself failed; it reports why
    // Open failed.
    ASSERT_EQ(table->GetLastError(text.put()), CV_OK);
    EXPECT_EQ(text.toQString(), QStringLiteral("主程序拒绝了调用 Open."));
    // Only the n-th call fails.
    faults().failCall(3);
    EXPECT_EQ(table->Open(), CV_OK);
    EXPECT_EQ(table->Next(), CV_OK);
    EXPECT_NE(table->Close(), CV_OK);
    EXPECT_EQ(table->Close(), CV_OK);
    EXPECT_EQ(faults().calls(), 4u);
    EXPECT_EQ(faults().failed(), QStringLiteral("HostQueryTable::Close"));
}

TEST_F(FaultInjectorTest, ARuleFailsCallsByOperationAndDetail)
{
    ASSERT_TRUE(library);
    // The rule receives each call's operation and detail; here it refuses only a WriteLog whose
    // detail is "拒绝".
    faults().setRule([](const QString& operation, const QString& detail) {
        return operation == QLatin1String("WriteLog") && detail == QStringLiteral("拒绝");
    });
    EXPECT_NE(library->WriteLog(0, u"app", u"source", u"拒绝", u"text"), CV_OK);
    EXPECT_EQ(library->WriteLog(0, u"app", u"source", u"接受", u"text"), CV_OK);
    WideString text;
    // GetScript does not match the rule, so it must still succeed.
    EXPECT_EQ(library->GetScript(86, text.put()), CV_OK);
    // The log titles show that the refused entry was never written and the accepted one was.
    QStringList titles;
    for (const auto& entry : runtime->host().log().entries())
        titles << entry.title;
    EXPECT_TRUE(titles.contains(QStringLiteral("接受")));
    EXPECT_FALSE(titles.contains(QStringLiteral("拒绝")));
    // A refusal by rule leaves failed() empty, since that reports only failures by position.
    EXPECT_TRUE(faults().failed().isEmpty()) << "no call failed by position";
}

// Not the injector, but the same host as a module sees it: what the module
// tells the host is kept to the latest entries over a long session.
TEST_F(FaultInjectorTest, TheHostKeepsTheLatestFormNoticesOnly)
{
    // Sends kRecordsKept + 10 notices with handles 1 to kept + 10. Only the latest kept are held,
    // so the oldest left is 11 and the newest is kept + 10.
    const auto kept = HostState::kRecordsKept;
    for (std::size_t i = 0; i < kept + 10; ++i) {
        const ICVFormInfo info{FormShown, CvHandle(i + 1), 0, u"窗体"};
        ASSERT_EQ(app->NotifyForm(&info), CV_OK);
    }
    const auto& notices = runtime->host().state().formNotices;
    ASSERT_EQ(notices.size(), kept);
    EXPECT_EQ(notices.front().handle, CvHandle(11));
    EXPECT_EQ(notices.back().handle, CvHandle(kept + 10));
}

} // namespace
