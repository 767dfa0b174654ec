#include "huxBenchRestart.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// This program's own path: under xvfb-run, /proc/self/exe would be xvfb-run's.
bool ownPath(char (&self)[4096])
{
    return readlink("/proc/self/exe", self, sizeof self - 1) > 0;
}

bool hasLibrary(const char *soname)
{
    void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library)
        dlclose(library);
    return library != nullptr;
}

} // namespace

void huxBenchRestartWithStandInRuntimes(char **argv, const char *marker, const char *mfxStandInDir,
                                        const char *cudaStandInDir, bool withDisplay)
{
    if (std::getenv(marker))
        return;
    std::string path = mfxStandInDir;
    if (!hasLibrary("libcuda.so.1") || !hasLibrary("libnvcuvid.so.1"))
        path += std::string(":") + cudaStandInDir;
    if (const char *previous = std::getenv("LD_LIBRARY_PATH"))
        path += std::string(":") + previous;
    setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    setenv(marker, "1", 1);
    char self[4096] = {};
    if (!ownPath(self))
        return;
    std::vector<char *> arguments;
    if (withDisplay && !std::getenv("DISPLAY")) {
        arguments.push_back(const_cast<char *>("xvfb-run"));
        arguments.push_back(const_cast<char *>("-a"));
    }
    arguments.push_back(self);
    for (char **argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execvp(arguments.front(), arguments.data());
    std::perror("cannot start the benchmark again");
}

void huxBenchRestartWithDisplay(char **argv)
{
    if (std::getenv("DISPLAY"))
        return;
    char self[4096] = {};
    if (!ownPath(self))
        return;
    std::vector<char *> arguments { const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    self };
    for (char **argument = argv + 1; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execvp(arguments.front(), arguments.data());
    std::perror("cannot start the benchmark again under xvfb-run");
}
