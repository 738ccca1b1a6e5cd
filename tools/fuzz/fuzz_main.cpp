// The application of the reader harnesses, made before the first input: offscreen, C-locale
// numbers, messages kept quiet.
#include "fuzz_scene.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>

namespace
{

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

void zlFuzzApplication()
{
    static int argc = 1;
    static char name[] = "zelt_fuzz";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELT_BATCH", "1");
    qInstallMessageHandler(quiet);
    new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zlFuzzApplication();
    return 0;
}
