/*
 * Loads graphics from the host's resource module, which the singleton obtains from the system
 * library when it is created at stage start and drops at stage stop. Every loader goes through
 * readResource, which asks the module for a resource's size and then fetches its bytes. Icons are
 * decoded by pickIconImage and cached by name and size; bitmaps are decoded directly. The
 * constructor also builds the busy cursor from a PNG strip read through a temporary file and
 * installs it as the wait cursor, and the destructor resets it.
 */
#include "TCvRes.h"

#include "platform/abi/StageSingleton.h"

#include "shell/TCvApplication.h"

#include "platform/abi/Boundary.h"
#include "platform/abi/WideString.h"
#include "platform/widgets/WaitCursor.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <memory>

namespace cv::ui {

using namespace corvelian;

namespace {

// CvResStage creates and frees this instance, and instance() reads it.
StageSingleton<TCvRes> g_instance;

const QString kIconType = QStringLiteral("ICON");
const QString kBitmapType = QStringLiteral("BITMAP");

// An icon file is read as one without trying every image reader on it, and
// an image is decoded only when its size is the one wanted, or when the file
// does not tell the sizes before decoding.
QImage pickIconImage(const QByteArray& bytes, int size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Bytes that begin with the icon file signature get the ico reader explicitly; anything else
    // is left to the reader's format detection.
    const bool iconFile = bytes.startsWith(QByteArrayLiteral("\0\0\1\0"));
    QImageReader reader(&buffer, iconFile ? QByteArrayLiteral("ico") : QByteArray());
    const QSize wanted(size, size);
    QImage best;
    // A reader that cannot count its images reports 0 or less, and one read is still tried.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSize told = reader.size();
        // An image whose size the reader tells without decoding is skipped when it is not the
        // wanted size and no wider than the best so far. Example, wanted 16, images 32, 24, 48: 32
        // is decoded as best, 24 is skipped unread, and 48 is decoded and replaces it.
        if (told.isValid() && told != wanted && !best.isNull() && told.width() <= best.width())
            continue;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        // An exact match ends the search at once.
        if (image.size() == wanted)
            return image;
        if (best.isNull() || image.width() > best.width())
            best = image;
    }
    if (best.isNull())
        return best;
    // Otherwise the widest image is scaled to a square of the wanted size, aspect ignored: a best
    // of 48 with size 16 becomes 16 x 16.
    return best.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Deletes the file when the scope ends, whatever happened in between.
struct FileRemover {
    QString path;
    ~FileRemover() { QFile::remove(path); }
};

} // namespace

TCvRes::TCvRes()
{
    shell::TCvApplication* app = shell::TCvApplication::instance();
    // Without an application or a bound system library m_module stays null, and every loader then
    // answers false or nothing.
    if (!app || !app->LibraryBound())
        return;
    ComPtr<ICVUnknown> module;
    ICVLibrary2* library = app->SystemLibrary();
    checkHost(library->GetResourceModule(module.put()), library);
    // The generic object from the library is queried for the resource-module interface that every
    // loader uses.
    m_module = module.as<ICVResourceModule>();
    m_busyCursor = loadBusyCursor();
    // The wait cursor is replaced only when the busy cursor loaded; the destructor resets it under
    // the same condition.
    if (m_busyCursor)
        widgets::InstallWaitCursor(*m_busyCursor);
}

TCvRes::~TCvRes()
{
    if (m_busyCursor)
        widgets::ResetWaitCursor();
}

TCvRes* TCvRes::instance()
{
    return g_instance.get();
}

std::optional<QByteArray> TCvRes::readResource(const QString& name, const QString& type) const
{
    if (!m_module)
        return std::nullopt;
    std::uint32_t size = 0;
    // The first call passes no buffer and only learns the size. A status other than CV_OK means
    // the resource is missing and gives nullopt.
    const CvStatus found = m_module->FindResource(wideArg(name), wideArg(type), nullptr, 0, &size);
    checkHost(found, m_module.get());
    if (found != CV_OK)
        return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    checkHost(m_module->FindResource(wideArg(name), wideArg(type),
                                     reinterpret_cast<std::uint8_t*>(bytes.data()), size, &size),
              m_module.get());
    // The second call reports back the count it wrote, and the array is cut to that count.
    bytes.truncate(qsizetype(size));
    return bytes;
}

bool TCvRes::LoadGraphic(QIcon& icon, const QString& name, int size) const
{
    if (!m_module)
        return false;
    try {
        // The out icon is cleared first, so a missing resource leaves it empty.
        icon = QIcon();
        const QPair<QString, int> key(name, size);
        // A cached icon for the same name and size is answered without touching the module.
        if (const auto kept = m_icons.constFind(key); kept != m_icons.cend()) {
            icon = *kept;
            return true;
        }
        const std::optional<QByteArray> bytes = readResource(name, kIconType);
        if (!bytes)
            return false;
        const QImage image = pickIconImage(*bytes, size);
        if (!image.isNull())
            icon = QIcon(QPixmap::fromImage(image));
        // Only a non-null icon is cached, so a missing or undecodable resource is read again on
        // the next call.
        if (!icon.isNull())
            m_icons.insert(key, icon);
        return !icon.isNull();
    } catch (...) {
        return false;
    }
}

bool TCvRes::LoadGraphic(QPixmap& bitmap, const QString& name) const
{
    if (!m_module)
        return false;
    try {
        const std::optional<QByteArray> bytes = readResource(name, kBitmapType);
        // loadFromData detects the format from the bytes; a missing resource or undecodable data
        // gives false.
        return bytes && bitmap.loadFromData(*bytes);
    } catch (...) {
        return false;
    }
}

bool TCvRes::LoadIcon(QIcon& icon, int number, int size) const
{
    // Example: number 12 reads the icon resource named I12.
    return LoadGraphic(icon, QStringLiteral("I%1").arg(number), size);
}

void TCvRes::LoadIcons(widgets::ImageList& list, const QList<int>& numbers, int fallback) const
{
    for (int number : numbers) {
        QIcon icon;
        // Icons are loaded at the list's width. Example, numbers {3, 7}, fallback 1, no I7: I3 is
        // added, then I1 in place of I7. With fallback 0 a blank entry is added instead, so
        // positions still match the numbers.
        if (LoadIcon(icon, number, list.width()) ||
            (fallback > 0 && LoadIcon(icon, fallback, list.width())))
            list.add(icon);
        else
            list.addEmpty();
    }
}

// The "ANI" resource is a PNG strip of square frames; the first frame is the
// cursor, its centre the hot spot. The file is created exclusively so that a
// planted file or link in a shared temporary directory is never written
// through; a stale file of our own is removed first.
std::optional<QCursor> TCvRes::loadBusyCursor() const
{
    try {
        const std::optional<QByteArray> bytes =
            readResource(QStringLiteral("busy"), QStringLiteral("ANI"));
        if (!bytes)
            return std::nullopt;
        const QString path = shell::CvApp().GetPathInfo().tempPath + QStringLiteral("Busy.ani");
        // Removing first lets NewOnly succeed over a leftover file; if the path reappears in
        // between, the open fails and no cursor is loaded.
        QFile::remove(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return std::nullopt;
        // From here on the file is deleted on every return and on an exception.
        FileRemover remover{path};
        const bool written = file.write(*bytes) == bytes->size();
        file.close();
        // The strip is read back as PNG only when every byte was written.
        const QImage strip = written ? QImage(path, "PNG") : QImage();
        if (strip.isNull() || strip.height() == 0)
            return std::nullopt;
        // Frames are square, so the strip's height is one frame's side: a strip 32 high gives a 32
        // x 32 cursor with its hot spot at 16, 16.
        const int frame = strip.height();
        return QCursor(QPixmap::fromImage(strip.copy(0, 0, frame, frame)), frame / 2, frame / 2);
    } catch (...) {
        return std::nullopt;
    }
}

void CvResStage(std::uint8_t stage)
{
    // A second start keeps the existing instance; any stage other than start and stop does
    // nothing.
    if (stage == shell::StageStart && !g_instance)
        g_instance = std::make_unique<TCvRes>();
    else if (stage == shell::StageStop)
        g_instance.reset();
}

QCursor busyCursor()
{
    return widgets::WaitCursor();
}

} // namespace cv::ui
