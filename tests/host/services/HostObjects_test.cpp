// The common part of the host's interface objects: each answers its name and
// version, GetLastError with no place for the text fails without losing it,
// and whatever an operation throws becomes the same status and last error in
// every kind of host object.
#include "ServicesFixture.h"

#include "host/resources/HostResourceModule.h"
#include "host/services/DataPicker.h"
#include "host/system/SystemPackage.h"
#include "host/xml/XmlDocument.h"

#include <functional>
#include <new>
#include <stdexcept>

using namespace cv;
using namespace cv::host;
using namespace cv::host::testing;
using namespace corvelian;

namespace {

using HostObjectsTest = ServicesFixture;

TEST_F(HostObjectsTest, AnswerNameVersionAndKeepTheirLastError)
{
    struct Case {
        ComPtr<ICVInterface> object;
        QString name;
        double version;
    };
    // Two objects are created by interface name, and the system package is installed against the
    // fixture's state and database.
    const Case cases[] = {
        {create<ICVPrivileges>(QStringLiteral("ICVPrivileges"), true).as<ICVInterface>(),
         QStringLiteral("ICVPrivileges"), 1.0},
        {create<ICVPrintPreview>(QStringLiteral("ICVPrintPreview"), true).as<ICVInterface>(),
         QStringLiteral("ICVPrintPreview"), 2.0},
        {SystemPackage::install(*state, database).as<ICVInterface>(), QStringLiteral("CV.System"),
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(c.object);
        WideString name;
        double version = 0;
        EXPECT_EQ(c.object->GetName(name.put()), CV_OK);
        EXPECT_EQ(name.toQString(), c.name);
        EXPECT_EQ(c.object->GetVersion(&version), CV_OK);
        EXPECT_EQ(version, c.version);

        // These null out pointers are refused with CV_E_POINTER. The null GetLastError call fails
        // without replacing the text, so the reason read next is Invalid pointer.
        EXPECT_EQ(c.object->GetVersion(nullptr), CV_E_POINTER);
        EXPECT_EQ(c.object->GetLastError(nullptr), CV_E_POINTER);
        WideString reason;
        EXPECT_EQ(c.object->GetLastError(reason.put()), CV_OK);
        EXPECT_EQ(reason.toQString(), QStringLiteral("Invalid pointer"));
    }
}

// The fault injector's rule runs inside each operation's boundary, so a rule
// that throws stands for a body that throws.
TEST_F(HostObjectsTest, TurnWhateverAnOperationThrowsIntoTheSameStatusAndLastError)
{
    struct Thrown {
        const char* kind;
        std::function<void()> raise;
        CvStatus status;
        QString lastError;
    };
    // An Exception carrying a status keeps that status, while one carrying the database code
    // becomes CV_E_FAIL. A standard exception passes its own message, bad_alloc gets a fixed text,
    // and any other thrown value becomes CV_E_UNEXPECTED.
    const Thrown thrown[] = {
        {"our exception with a status",
         [] { throw Exception(QStringLiteral("参数无效"), CV_E_INVALIDARG); }, CV_E_INVALIDARG,
         QStringLiteral("参数无效")},
        {"our exception with a database code",
         [] { throw Exception(QStringLiteral("数据库拒绝了语句"), 19); }, CV_E_FAIL,
         QStringLiteral("数据库拒绝了语句")},
        {"a standard exception", [] { throw std::runtime_error("磁盘已满"); }, CV_E_FAIL,
         QStringLiteral("磁盘已满")},
        {"no memory", [] { throw std::bad_alloc(); }, CV_E_FAIL, QStringLiteral("内存不足")},
        {"anything else", [] { throw 42; }, CV_E_UNEXPECTED, QStringLiteral("主程序发生未知错误")},
    };

    // The document and the resource module receive the fixture's injector directly.
    const FaultInjectorPtr faults = state->faults;
    const auto document = ComPtr<ICVXMLDocument>::adopt(createXmlDocument(faults));
    ASSERT_EQ(document->NewDocument(u"Root"), CV_OK);
    ComPtr<TCVXMLNode> root;
    ASSERT_EQ(document->GetRootElement(root.put()), CV_OK);
    const ComPtr<ICVDataPicker> picker =
        create<ICVDataPicker>(QStringLiteral("ICVDataPicker"), true);
    ASSERT_TRUE(picker);
    ComPtr<ICVParams> values;
    ASSERT_EQ(picker->GetFirstValues(values.put()), CV_OK);
    ComPtr<ICVDataRecord> record;
    ASSERT_EQ(picker->GetRecord(record.put()), CV_OK);
    const ComPtr<HostResourceModule> resources(new HostResourceModule);
    resources->setFaults(faults);

    // Returns a closure that reads the object's last error; the auto parameter lets one helper
    // serve every interface type.
    const auto readLastError = [](auto* object) {
        return [object] {
            WideString text;
            EXPECT_EQ(object->GetLastError(text.put()), CV_OK);
            return text.toQString();
        };
    };
    struct Object {
        const char* kind;
        QString operation;
        std::function<CvStatus()> call;
        std::function<QString()> lastError; // none for interfaces without one
    };
    // GetName writes into this shared string, which must outlive the closures that capture it.
    WideString text;
    const Object objects[] = {
        {"application", QStringLiteral("GetName"), [&] { return application->GetName(text.put()); },
         readLastError(application.get())},
        {"XML document", QStringLiteral("NewDocument"),
         [&] { return document->NewDocument(u"Root"); }, readLastError(document.get())},
        {"XML node", QStringLiteral("SetAttribute"), [&] { return root->SetAttribute(u"A", u"1"); },
         readLastError(root.get())},
        {"search window", QStringLiteral("SetSetting"), [&] { return picker->SetSetting(7, u"1"); },
         [&] { return static_cast<DataPicker*>(picker.get())->lastError(); }},
        {"value list", QStringLiteral("SetCount"), [&] { return values->SetCount(1); },
         readLastError(values.get())},
        {"picked record", QStringLiteral("FindField"),
         [&] {
             ComPtr<ICVField> field;
             return record->FindField(u"x", field.put());
         },
         nullptr},
        {"resource module", QStringLiteral("FindResource"),
         [&] {
             std::uint32_t size = 0;
             return resources->FindResource(u"x", u"ICON", nullptr, 0, &size);
         },
         nullptr},
    };

    for (const Object& object : objects) {
        for (const Thrown& t : thrown) {
            SCOPED_TRACE(std::string(object.kind) + ", " + t.kind);
            // The rule throws only inside the operation named for this object and returns false
            // for every other one. Each object therefore meets each kind of throw exactly once.
            faults->setRule([&](const QString& operation, const QString&) {
                if (operation == object.operation)
                    t.raise();
                return false;
            });
            EXPECT_EQ(object.call(), t.status);
            // The rule is cleared before the last error is read, so no throw reaches the read or
            // carries into the next pair.
            faults->setRule(nullptr);
            if (object.lastError) {
                EXPECT_EQ(object.lastError(), t.lastError);
            }
        }
    }
    // A node's failure is the document's last error too.
    WideString reason;
    // The node's final failure came from the last thrown kind, and that text is now the document's
    // last error too.
    ASSERT_EQ(document->GetLastError(reason.put()), CV_OK);
    EXPECT_EQ(reason.toQString(), thrown[std::size(thrown) - 1].lastError);
}

} // namespace
