// A host of the import controller for tests of what outlives it, run as
//
//   huxImportHost <folder> <import location>
//
// It imports the folder as a host does: checks it, copies it once the check
// found its DICOMDIR and prints "copying" when the copy runs. A line "quit" on
// its standard input destroys the controller, prints "destroyed" and ends the
// program, whether or not the copy's thread still waits on the disc.

#include "huxCDRomCopyController.h"
#include "huxSettingsManager.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <import location>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::CDRom::drivePath, QString());
    settings->setValue(huxSettings::CDRom::copyLocation, QString::fromLocal8Bit(argv[2]));
    settings->setValue(huxSettings::CDRom::copyRemoteLocation, QString());
    settings->setValue(huxSettings::CDRom::retentionTime, 0);

    auto *controller = new huxCDRomCopyController;
    QObject::connect(controller, &huxCDRomCopyController::copyReadyStateActive, controller,
                     &huxCDRomCopyController::copy);
    QObject::connect(controller, &huxCDRomCopyController::copyingStateActive, [] {
        std::printf("copying\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t length = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (length > 0 && QByteArray(line, int(length)).trimmed() != "quit")
            return;
        input.setEnabled(false);
        delete controller;
        std::printf("destroyed\n");
        std::fflush(stdout);
        app.quit();
    });
    QTimer::singleShot(0, controller, [controller, folder] { controller->onImportFolder(folder); });
    return app.exec();
}
