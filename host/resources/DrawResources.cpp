// cv_draw_resources OUTPUT.cpp: draws the host's icons and busy cursor and
// writes them as the definition of embeddedResources(), so that the host
// carries them ready instead of drawing them at every start. Runs at build
// time on the offscreen platform.
#include "StandardArt.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace cv::host;

// Bytes as a string literal, in lines of escapes.
QByteArray literal(const QByteArray& bytes)
{
    QByteArray text = "\n        \"";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 40 == 0)
            text += "\"\n        \"";
        static const char digits[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += "\\x";
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text + '"';
}

QByteArray entry(const QByteArray& name, const QByteArray& type, const QByteArray& bytes)
{
    return "    {\"" + name + "\", \"" + type + "\"," + literal(bytes) + ",\n        " +
           QByteArray::number(bytes.size()) + "},\n";
}

} // namespace

int main(int argc, char** argv)
{
    // A build has no session: a private runtime folder keeps Qt from warning.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cv_draw_resources OUTPUT.cpp\n");
        return 2;
    }
    QByteArray text = "// Written by cv_draw_resources at build time.\n"
                      "#include \"host/resources/EmbeddedResources.h\"\n\n"
                      "namespace cv::host {\nnamespace {\n\n"
                      "const EmbeddedResource kResources[] = {\n";
    for (int number : standardIconNumbers())
        text += entry("I" + QByteArray::number(number), "ICON", makeIconFile(number));
    text += entry("busy", "ANI", makeBusyAnimation());
    text += "};\n\n} // namespace\n\n"
            "std::span<const EmbeddedResource> embeddedResources()\n{\n"
            "    return kResources;\n}\n\n} // namespace cv::host\n";
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        std::fprintf(stderr, "cv_draw_resources: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
