// Our convexity-defect loop against OpenCV's structure-based
// cvConvexityDefects(), which the 4.x C++ function does not replace.
#include "huxcvConvexityDefects_p.h"

#include <QTest>

#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cmath>
#include <vector>

using huxcv::detail::ConvexityDefect;
using huxcv::detail::findConvexityDefects;

namespace {

// cvConvexityDefects() on a point matrix over `contour` (so the defects
// point into it) and a matrix over the hull indices.
std::vector<ConvexityDefect> referenceDefects(std::vector<cv::Point> &contour,
                                              std::vector<int> &hull)
{
    CvMemStorage *storage = cvCreateMemStorage(0);
    std::vector<ConvexityDefect> defects;
    try {
        CvMat points = cvMat(1, int(contour.size()), CV_32SC2, contour.data());
        CvMat indices = cvMat(1, int(hull.size()), CV_32SC1, hull.data());
        CvSeq *sequence = cvConvexityDefects(&points, &indices, storage);
        std::vector<CvConvexityDefect> raw(std::size_t(sequence->total));
        if (!raw.empty())
            cvCvtSeqToArray(sequence, raw.data());
        const CvPoint *first = reinterpret_cast<const CvPoint *>(contour.data());
        for (const CvConvexityDefect &d : raw) {
            ConvexityDefect defect;
            defect.start = int(d.start - first);
            defect.end = int(d.end - first);
            defect.depthPoint = int(d.depth_point - first);
            defect.depth = d.depth;
            defects.push_back(defect);
        }
    } catch (...) {
        cvReleaseMemStorage(&storage);
        throw;
    }
    cvReleaseMemStorage(&storage);
    return defects;
}

bool sameDefects(const std::vector<ConvexityDefect> &a, const std::vector<ConvexityDefect> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].end != b[i].end || a[i].depthPoint != b[i].depthPoint
            || a[i].depth != b[i].depth)
            return false;
    }
    return true;
}

QByteArray describe(const std::vector<cv::Point> &contour, const std::vector<int> &hull,
                    const std::vector<ConvexityDefect> &ours,
                    const std::vector<ConvexityDefect> &reference)
{
    QByteArray text = "contour";
    for (const cv::Point &p : contour)
        text += " (" + QByteArray::number(p.x) + "," + QByteArray::number(p.y) + ")";
    text += "\nhull";
    for (int i : hull)
        text += " " + QByteArray::number(i);
    for (const auto *list : { &ours, &reference }) {
        text += list == &ours ? "\nours" : "\nreference";
        for (const ConvexityDefect &d : *list)
            text += " [" + QByteArray::number(d.start) + " " + QByteArray::number(d.end) + " "
                + QByteArray::number(d.depthPoint) + " " + QByteArray::number(d.depth, 'g', 9)
                + "]";
    }
    return text;
}

// A small random mask: blobs, thin lines, single pixels and noise, so that
// contours touch themselves, run one pixel wide and hold repeated points.
cv::Mat_<uchar> randomMask(cv::RNG &rng)
{
    const int rows = rng.uniform(6, 40), cols = rng.uniform(6, 40);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(rows, cols);
    const int shapes = rng.uniform(1, 6);
    for (int i = 0; i < shapes; ++i) {
        const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows));
        const cv::Point b(rng.uniform(0, cols), rng.uniform(0, rows));
        switch (rng.uniform(0, 5)) {
        case 0:
            cv::circle(mask, a, rng.uniform(1, 12), cv::Scalar(1), cv::FILLED);
            break;
        case 1:
            cv::rectangle(mask, a, b, cv::Scalar(1), cv::FILLED);
            break;
        case 2:
            cv::line(mask, a, b, cv::Scalar(1), rng.uniform(1, 3));
            break;
        case 3:
            cv::ellipse(mask, a, cv::Size(rng.uniform(1, 15), rng.uniform(1, 6)),
                        rng.uniform(0, 180), 0, 360, cv::Scalar(1), cv::FILLED);
            break;
        default:
            for (int k = 0; k < rows * cols / 8; ++k)
                mask(rng.uniform(0, rows), rng.uniform(0, cols)) ^= 1;
        }
    }
    return mask;
}

} // namespace

class tst_huxcvConvexityDefects : public QObject
{
    Q_OBJECT

private slots:
    void matchesOpenCVOnRandomMasks();
    void handShape();
    void tooSmallGivesNone();
};

void tst_huxcvConvexityDefects::matchesOpenCVOnRandomMasks()
{
    cv::RNG rng(28);
    int contoursCompared = 0, defectsCompared = 0, reversedHulls = 0;
    std::vector<ConvexityDefect> ours;
    for (int round = 0; round < 20000; ++round) {
        cv::Mat_<uchar> mask = randomMask(rng);
        std::vector<std::vector<cv::Point>> contours;
        const int approximation = round % 3 == 0 ? cv::CHAIN_APPROX_NONE : cv::CHAIN_APPROX_SIMPLE;
        cv::findContours(mask, contours, cv::RETR_LIST, approximation);
        for (std::vector<cv::Point> &contour : contours) {
            // both hull orientations, so that both walking directions are taken
            for (const bool clockwise : { false, true }) {
                std::vector<int> hull;
                cv::convexHull(contour, hull, clockwise);
                std::vector<ConvexityDefect> reference;
                try {
                    reference = referenceDefects(contour, hull);
                } catch (const cv::Exception &e) {
                    QFAIL(describe(contour, hull, ours, {}) + "\nOpenCV: " + e.what());
                }
                findConvexityDefects(contour, hull, ours);
                if (!sameDefects(ours, reference))
                    QFAIL(describe(contour, hull, ours, reference).constData());
                ++contoursCompared;
                defectsCompared += int(ours.size());
                if (hull.size() >= 3
                    && !(hull[1] > hull[0]) + !(hull[2] > hull[1]) + !(hull[0] > hull[2]) != 1)
                    ++reversedHulls;
            }
        }
    }
    qInfo("%d contours, %d defects, %d hulls walked backward", contoursCompared, defectsCompared,
          reversedHulls);
    QVERIFY(defectsCompared > 10000);
    QVERIFY(reversedHulls > 1000);
}

void tst_huxcvConvexityDefects::handShape()
{
    // three prongs whose tips lie on the hull, two notches between them
    std::vector<cv::Point> contour { { 0, 40 },  { 5, 5 },  { 15, 25 }, { 25, 0 },
                                     { 35, 25 }, { 45, 5 }, { 50, 40 } };
    std::vector<int> hull;
    cv::convexHull(contour, hull, false);
    std::vector<ConvexityDefect> defects;
    findConvexityDefects(contour, hull, defects);
    QCOMPARE(defects.size(), std::size_t(2));
    std::vector<int> depthPoints { defects[0].depthPoint, defects[1].depthPoint };
    std::sort(depthPoints.begin(), depthPoints.end());
    QCOMPARE(depthPoints, (std::vector<int> { 2, 4 }));
    // (15, 25) from the edge (5, 5) - (25, 0): |5 * 10 + 20 * 20| / sqrt(425)
    QVERIFY(std::fabs(defects[0].depth - 450 / std::sqrt(425.0)) < 1e-5);
    QCOMPARE(defects[1].depth, defects[0].depth);
    QVERIFY(sameDefects(defects, referenceDefects(contour, hull)));
}

void tst_huxcvConvexityDefects::tooSmallGivesNone()
{
    std::vector<ConvexityDefect> defects(3);
    findConvexityDefects({ { 0, 0 }, { 5, 5 }, { 10, 0 } }, { 0, 1, 2 }, defects);
    QVERIFY(defects.empty());
    findConvexityDefects({ { 0, 0 }, { 5, 1 }, { 10, 0 }, { 5, 10 } }, { 0, 2 }, defects);
    QVERIFY(defects.empty());
}

QTEST_APPLESS_MAIN(tst_huxcvConvexityDefects)
#include "tst_huxcvConvexityDefects.moc"
