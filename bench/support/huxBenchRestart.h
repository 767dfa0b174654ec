#pragma once

/*!
 * Starts the benchmark program again, once (marker names the environment
 * variable that tells the second start), with the stand-in decoder runtimes
 * of platform/runtimes on LD_LIBRARY_PATH where the machine has no vendor's
 * (the dynamic loader reads the variable only at start-up): the Intel
 * stand-in always (the SDK dispatcher takes it only without an Intel
 * device), the CUDA one when no driver is installed. With withDisplay and no
 * DISPLAY, under xvfb-run -a. Returns only when the program was not started
 * again.
 */
void huxBenchRestartWithStandInRuntimes(char **argv, const char *marker, const char *mfxStandInDir,
                                        const char *cudaStandInDir, bool withDisplay);

/*!
 * Starts the benchmark program again under xvfb-run -a when there is no
 * DISPLAY, for the programs that show windows (the session servers it
 * starts); returns only when the program was not started again.
 */
void huxBenchRestartWithDisplay(char **argv);
