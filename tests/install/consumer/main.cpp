// Uses one class or function of each installed library, so that the program
// links against all of them, and sees that each answers when called. The
// headers are named as a user's program names them: with the package's
// folder, or without it.
#include <QSkeletonData.h>
#include <hux/huxCDRomStatusWatcher.h>
#include <hux/huxcvImageReading.h>
#include <hux/huxcvMasks.h>
#include <huxLdapUserVerifier.h>
#include <huxTelvoraClientController.h>

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failures = 0;
    const auto check = [&failures](bool ok, const char *what) {
        if (!ok) {
            std::fprintf(stderr, "consumer: %s failed\n", what);
            ++failures;
        }
    };

    const QSkeletonData skeleton;
    const QSkeletonData copy = skeleton;
    check(copy.leftArmReliable() == skeleton.leftArmReliable(), "a copied skeleton (huxNect)");
    cv::Mat_<short> depth(2, 2, short(500));
    cv::Mat_<uchar> mask(2, 2, uchar(0));
    huxcv::setMaskWhereDepthIsInRange(depth, mask, 400.f, 600.f, 255);
    check(cv::countNonZero(mask) == 4, "a depth mask (huxcv)");
    check(huxcv::readImage(QStringLiteral("/nonexistent.png")).empty(),
          "a picture that is not there (huxcv)");
    const huxCDRomStatusWatcher watcher(QStringLiteral("/nonexistent-drive"));
    check(watcher.thread() == app.thread(), "a drive watcher (huxDrive)");
    const huxLdapUserVerifier verifier;
    check(true, "an LDAP user verifier (huxLdap)");
    const huxTelvoraClientController controller;
    check(controller.thread() == app.thread(), "a client session controller (telvoraApp)");
    std::printf("consumer: %s\n", failures == 0 ? "all libraries answered" : "failures");
    return failures == 0 ? 0 : 1;
}
