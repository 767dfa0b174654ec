// Feeds arbitrary bytes to the DICOMDIR parser as the content of a DICOMDIR
// file. Beyond the sanitizers' checks: the parser returns 0 or 2 (never
// crashes, never throws) and, on 0, hands out a DICOMDIR record.

#include "huxDicomDirData.h"
#include "huxProcessDicomDirParser.h"
#include "huxStringListData.h"

#include <QFile>
#include <QTemporaryFile>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/oflog/oflog.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // DCMTK's warnings about each damaged input would take most of the time
    static const bool quiet =
        (qInstallMessageHandler(dropMessages), OFLog::configure(OFLogger::FATAL_LOG_LEVEL), true);
    Q_UNUSED(quiet);
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        std::abort();
    if (!file.resize(0) || !file.seek(0)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)
        || !file.flush())
        std::abort();

    huxProcessDicomDirParser parser;
    huxSmartPointer<huxStringListData> input(new huxStringListData);
    input->setData({ file.fileName() });
    parser.setInput(input.data(), 0);
    const int result = parser.run();
    if (result != 0 && result != 2) {
        std::fprintf(stderr, "parser returned %d\n", result);
        std::abort();
    }
    if (result == 0 && !qobject_cast<huxDicomDirData *>(parser.output())) {
        std::fprintf(stderr, "parser succeeded without a DICOMDIR record\n");
        std::abort();
    }
    return 0;
}
