#pragma once

#include <opencv2/core/utility.hpp>

#include <cstdlib>
#include <cstring>

/*!
 * Sets OpenCV's thread count for a benchmark against OpenCV and returns it:
 * one thread per processor (OpenCV's default), unless --opencv_threads=N is
 * among the arguments, which is taken out of them. Debian's OpenCV build
 * reads no environment variable for its threads, so the program sets them.
 */
inline int huxBenchUseOpenCVThreads(int &argc, char **argv)
{
    constexpr const char *option = "--opencv_threads=";
    const std::size_t optionLength = std::strlen(option);
    int threads = cv::getNumberOfCPUs();
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], option, optionLength) == 0)
            threads = std::atoi(argv[i] + optionLength);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    cv::setNumThreads(threads);
    return cv::getNumThreads();
}
